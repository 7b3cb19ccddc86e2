// Virtual time: waits advance the clock and fire the events they pass, in time order.
#include "platform/sim/virtual_clock.hpp"

#include <chrono>

#include "platform/station_exit.hpp"

namespace vela::platform::sim {

namespace {
constexpr Nanos kDay = std::chrono::hours{24};

Nanos to_nanos(TimeOfDay t) {
  using namespace std::chrono;
  return hours{t.ti_hour} + minutes{t.ti_min} + seconds{t.ti_sec} + milliseconds{10 * t.ti_hund};
}
}  // namespace

VirtualClock::VirtualClock(TimeOfDay start, Date date) : tod_offset_(to_nanos(start)), date0_(date) {}

// A deadline at or past the stop time is cut to it: events up to there still run, then the run
// ends by throwing. The loop rereads the earliest event each time, so an event scheduled by
// another event still fires if it falls within the target.
void VirtualClock::wait_until(Nanos deadline) {
  const bool stops = stop_ && deadline >= *stop_;
  const Nanos target = stops ? *stop_ : deadline;
  while (!events_.empty() && events_.begin()->first <= target) {
    // Taken out of the map before it runs, so the event can schedule others without disturbing the
    // loop.
    auto node = events_.extract(events_.begin());
    // An event scheduled in the past runs at the current time: now_ never moves back.
    if (node.key() > now_) now_ = node.key();
    node.mapped()();
  }
  if (target > now_) now_ = target;
  if (stops) throw StationExit{kExitSimulationEnd, "fin de la simulation"};
}

void VirtualClock::sleep(uint16_t seconds) { wait_until(now_ + std::chrono::seconds{seconds}); }

Nanos VirtualClock::day_time() const { return tod_offset_ + now_; }

TimeOfDay VirtualClock::gettime() {
  using namespace std::chrono;
  // Started at 10:00 with now at 90 s: 3 609 000 centiseconds, giving 10 h, 1 min, 30 s, 0
  // hundredths.
  const Nanos t = day_time() % kDay;
  const auto total_cs = duration_cast<milliseconds>(t).count() / 10;
  TimeOfDay tod;
  tod.ti_hund = static_cast<uint8_t>(total_cs % 100);
  tod.ti_sec = static_cast<uint8_t>(total_cs / 100 % 60);
  tod.ti_min = static_cast<uint8_t>(total_cs / 6000 % 60);
  tod.ti_hour = static_cast<uint8_t>(total_cs / 360000);
  return tod;
}

Date VirtualClock::getdate() {
  using namespace std::chrono;
  // The whole days since midnight of day 0 advance the start date through the calendar, carrying
  // months and years.
  const auto days = static_cast<int>(day_time() / kDay);
  const year_month_day start{year{date0_.da_year}, month{static_cast<unsigned>(date0_.da_mon)},
                             day{static_cast<unsigned>(date0_.da_day)}};
  const year_month_day today{sys_days{start} + std::chrono::days{days}};
  return Date{static_cast<int16_t>(static_cast<int>(today.year())),
              static_cast<int8_t>(static_cast<unsigned>(today.day())),
              static_cast<int8_t>(static_cast<unsigned>(today.month()))};
}

uint8_t VirtualClock::read_rtc_seconds() {
  // Each read costs virtual time, so it can fire events and reach the stop time.
  wait_until(now_ + kRtcReadCost);
  return gettime().ti_sec;
}

void VirtualClock::at(Nanos when, std::function<void()> event) {
  events_.emplace(when, std::move(event));
}

void VirtualClock::set_time_of_day(TimeOfDay tod) {
  // The days already passed are kept, so only the time of day changes and virtual time itself does
  // not move.
  const Nanos days = (day_time() / kDay) * kDay;
  tod_offset_ = days + to_nanos(tod) - now_;
}

std::optional<Nanos> VirtualClock::next_event() const {
  if (events_.empty()) return std::nullopt;
  return events_.begin()->first;
}

}  // namespace vela::platform::sim
