// Clock services: monotonic time with precise absolute waits, the console's sleep, time of day
// and date, and the modelled BIOS real-time-clock read that the speed calibration counts.
#pragma once

#include <cstdint>

#include "platform/types.hpp"

namespace vela::platform {

// One read of the modelled BIOS clock service costs this long; the calibration counts how many
// reads fit in one second (about 400), which fixes the calibration factor near 600.
inline constexpr Nanos kRtcReadCost = std::chrono::microseconds{2500};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time.
  virtual Nanos now() = 0;
  // Returns at the monotonic deadline, as precisely as the platform can (a past deadline
  // returns at once). Throws StationExit when the station must stop.
  virtual void wait_until(Nanos deadline) = 0;
  // The console's sleep of whole seconds.
  virtual void sleep(uint16_t seconds) = 0;
  virtual TimeOfDay gettime() = 0;
  virtual Date getdate() = 0;
  // One call of the BIOS time-of-day service: returns the seconds of the real-time clock.
  // Each call takes kRtcReadCost.
  virtual uint8_t read_rtc_seconds() = 0;
  // The monotonic time at which the system clock next reaches a multiple of `step` counted from
  // its whole second, where the screen's live clock is redrawn (`step` divides a second). A
  // source paced on this clock ends its blocks there, so that the system wakes once for a block
  // and a redraw instead of twice. A clock with no system time behind it answers now().
  virtual Nanos next_wall_step(Nanos /*step*/) { return now(); }
};

}  // namespace vela::platform
