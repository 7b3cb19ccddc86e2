// The real clock on Linux: absolute-deadline sleeps on CLOCK_MONOTONIC finished by a short spin,
// local or UTC time from CLOCK_REALTIME, and the modelled BIOS clock read.
#include "platform/linux/linux_clock.hpp"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/stop_request.hpp"

namespace vela::platform::linux_dev {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Longest single sleep: a stop request is seen within this even when the signal was delivered
// to another thread and did not interrupt ours.
constexpr Nanos kSlice = milliseconds{100};
// The spin margin starts here and stays within these bounds. Below the floor a wake a little
// late would miss the deadline; above the ceiling the spin would cost more than it saves.
constexpr Nanos kInitialMargin = microseconds{200};
constexpr Nanos kMinMargin = microseconds{50};
constexpr Nanos kMaxMargin = milliseconds{2};
// Added to the recent peak oversleep, so that an ordinary wake lands before the deadline.
constexpr Nanos kMarginHeadroom = microseconds{30};
// A calibration read that finds its slot this far in the past starts a new grid, instead of
// returning at once for every slot it missed.
constexpr Nanos kRtcRestart = milliseconds{100};

Nanos read_clock(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return std::chrono::seconds{ts.tv_sec} + Nanos{ts.tv_nsec};
}

timespec to_timespec(Nanos t) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(t.count() / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(t.count() % 1'000'000'000);
  return ts;
}

// The local or UTC time now, broken down, with the nanoseconds of the second.
tm civil_now(bool utc, long& nanoseconds) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Broken down once a second: the clock on screen asks a hundred times a second, and the
  // time zone's rules are looked up at each localtime_r.
  thread_local time_t second = -1;
  thread_local bool second_utc = false;
  thread_local tm parts{};
  if (ts.tv_sec != second || utc != second_utc) {
    if (utc) {
      gmtime_r(&ts.tv_sec, &parts);
    } else {
      localtime_r(&ts.tv_sec, &parts);
    }
    second = ts.tv_sec;
    second_utc = utc;
  }
  nanoseconds = ts.tv_nsec;
  return parts;
}

}  // namespace

LinuxClock::LinuxClock(bool utc) : utc_(utc), margin_(kInitialMargin) {
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

Nanos to_next_wall_step(Nanos step) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return step - Nanos{ts.tv_nsec % step.count()};
}

Nanos LinuxClock::now() {
  return read_clock(CLOCK_MONOTONIC);
}

Nanos LinuxClock::next_wall_step(Nanos step) {
  // The two clocks are read back to back: they run at the same rate, so the monotonic time of
  // the step holds until the system clock is set.
  const Nanos left = to_next_wall_step(step);
  return now() + left;
}

void LinuxClock::sleep_until(Nanos target) {
  throw_if_stop_requested();
  for (Nanos t = now(); t < target; t = now()) {
    const timespec ts = to_timespec(std::min(target, t + kSlice));
    // EINTR (a signal) just ends this slice: the stop check below decides what happens.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    throw_if_stop_requested();
  }
}

void LinuxClock::learn_oversleep(Nanos oversleep) {
  // A wake later than the largest margin is a hiccup (the machine was busy elsewhere) that no
  // affordable spin would have covered: it teaches nothing.
  if (oversleep > kMaxMargin) return;
  // A decaying peak: one long wake raises the margin at once, and it comes back down over a
  // few dozen quiet wakes.
  peak_oversleep_ = std::max(oversleep, peak_oversleep_ - peak_oversleep_ / 32);
  margin_ = std::clamp(peak_oversleep_ + kMarginHeadroom, kMinMargin, kMaxMargin);
}

void LinuxClock::wait_until(Nanos deadline) {
  throw_if_stop_requested();
  const Nanos wake = deadline - margin_;
  if (now() < wake) {
    sleep_until(wake);
    learn_oversleep(now() - wake);
  }
  while (now() < deadline) {
  }
}

void LinuxClock::sleep(uint16_t seconds) {
  sleep_until(now() + std::chrono::seconds{seconds});
}

TimeOfDay LinuxClock::gettime() {
  long ns = 0;
  const tm parts = civil_now(utc_, ns);
  TimeOfDay t;
  t.ti_hour = static_cast<uint8_t>(parts.tm_hour);
  t.ti_min = static_cast<uint8_t>(parts.tm_min);
  // A leap second shows as second 59 again, as the console's clock would.
  t.ti_sec = static_cast<uint8_t>(std::min(parts.tm_sec, 59));
  t.ti_hund = static_cast<uint8_t>(ns / 10'000'000);
  return t;
}

Date LinuxClock::getdate() {
  long ns = 0;
  const tm parts = civil_now(utc_, ns);
  Date d;
  d.da_year = static_cast<int16_t>(parts.tm_year + 1900);
  d.da_mon = static_cast<int8_t>(parts.tm_mon + 1);
  d.da_day = static_cast<int8_t>(parts.tm_mday);
  return d;
}

uint8_t LinuxClock::read_rtc_seconds() {
  const Nanos t = now();
  if (!rtc_started_ || t - (rtc_anchor_ + rtc_slot_ * kRtcReadCost) > kRtcRestart) {
    rtc_started_ = true;
    rtc_anchor_ = t;
    rtc_slot_ = 0;
  }
  ++rtc_slot_;
  // Only the grid matters here, not the precision of each wake: a sleep without the spin.
  sleep_until(rtc_anchor_ + rtc_slot_ * kRtcReadCost);
  return gettime().ti_sec;
}

}  // namespace vela::platform::linux_dev
