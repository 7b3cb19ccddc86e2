// The real clock on Linux: monotonic time with precise absolute waits that do not burn a core,
// the console's sleep, local or UTC time and date, and the modelled BIOS clock read on a fixed
// grid.
#pragma once

#include <cstdint>

#include "platform/clock.hpp"

namespace vela::platform::linux_dev {

// How long until the system clock (CLOCK_REALTIME) next reaches a multiple of `step` counted
// from its whole second: more than 0, at most `step`.
Nanos to_next_wall_step(Nanos step);

class LinuxClock : public Clock {
 public:
  // Sets the calling thread's timer slack to its minimum, so that a sleep wakes close to the
  // asked time instead of up to 50 us later (the default slack of ordinary threads).
  // `utc`: the time of day and the date are UTC instead of local time.
  explicit LinuxClock(bool utc = false);

  Nanos now() override;
  // Sleeps until shortly before the deadline, then spins on the clock up to it. The margin
  // follows the oversleep this machine shows. Throws StationExit when a stop was requested.
  void wait_until(Nanos deadline) override;
  void sleep(uint16_t seconds) override;
  TimeOfDay gettime() override;
  Date getdate() override;
  // Waits for the next slot of a kRtcReadCost grid anchored at the first call, then returns the
  // seconds of the local time.
  uint8_t read_rtc_seconds() override;
  Nanos next_wall_step(Nanos step) override;

  // The current sleep-to-spin margin (for the benchmark's report).
  Nanos margin() const { return margin_; }

 private:
  // Sleeps (never spins) until `target` in slices of at most kSlice, checking the stop request
  // after each wake, so that a stop is honoured even when the signal went to another thread.
  void sleep_until(Nanos target);
  // Feeds one observed oversleep (wake time minus asked time) to the margin.
  void learn_oversleep(Nanos oversleep);

  bool utc_;
  Nanos margin_;
  Nanos peak_oversleep_{0};
  bool rtc_started_ = false;
  Nanos rtc_anchor_{0};
  int64_t rtc_slot_ = 0;
};

}  // namespace vela::platform::linux_dev
