// Virtual time for tests: the clock moves only when the station waits, and events scheduled
// on it (keys, receive-line changes, clock settings) fire in order as time passes them.
#pragma once

#include <functional>
#include <map>
#include <optional>

#include "platform/clock.hpp"

namespace vela::platform::sim {

class VirtualClock : public Clock {
 public:
  // The time of day and date at virtual time 0.
  explicit VirtualClock(TimeOfDay start = TimeOfDay{0, 10, 0, 0}, Date date = Date{1996, 5, 3});

  Nanos now() override { return now_; }
  void wait_until(Nanos deadline) override;
  void sleep(uint16_t seconds) override;
  TimeOfDay gettime() override;
  Date getdate() override;
  uint8_t read_rtc_seconds() override;

  // Runs `event` when virtual time reaches `when` (at once if it is already past, at the next
  // wait). Events at equal times run in the order they were scheduled.
  void at(Nanos when, std::function<void()> event);
  // Sets the time of day (and keeps the date) from now on, as an operator setting the clock.
  void set_time_of_day(TimeOfDay tod);
  // A wait that reaches `when` stops the run there: it throws StationExit(kExitSimulationEnd).
  void stop_at(Nanos when) { stop_ = when; }
  std::optional<Nanos> stop_time() const { return stop_; }
  // The next scheduled event time, if any.
  std::optional<Nanos> next_event() const;

 private:
  Nanos day_time() const;  // nanoseconds since midnight of day 0, at now

  Nanos now_{0};
  Nanos tod_offset_{0};  // time of day at virtual 0, as nanoseconds since midnight
  Date date0_;
  std::optional<Nanos> stop_;
  std::multimap<Nanos, std::function<void()>> events_;
};

}  // namespace vela::platform::sim
