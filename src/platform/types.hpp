// Records and units shared by the platform and the station: the time and date records,
// monotonic durations, and the unit of the capture entries (timer steps).
#pragma once

#include <chrono>
#include <cstdint>

namespace vela::platform {

// Monotonic time, counted from an arbitrary origin fixed by the clock in use.
using Nanos = std::chrono::nanoseconds;

// The console's time record, fields in this order. The schedule also keeps window bounds in
// it, where the hour may be 24 (0 h of the next day).
struct TimeOfDay {
  uint8_t ti_min = 0;
  uint8_t ti_hour = 0;
  uint8_t ti_hund = 0;
  uint8_t ti_sec = 0;
};

// The console's date record, fields in this order.
struct Date {
  int16_t da_year = 0;
  int8_t da_day = 0;
  int8_t da_mon = 0;
};

// One key-down stretch of a Morse sending, from the start of the sending.
struct Mark {
  Nanos start;
  Nanos end;
};

// One timer step is one step of the PC interval timer's free-running 16-bit down-count in its
// usual square-wave mode: 1 / (2 x 1 193 182) s, about 0.419 us.
inline constexpr int64_t kTimerStepsPerSecond = 2 * 1'193'182;

// Whole timer steps elapsed at monotonic time t (t >= 0).
constexpr int64_t timer_steps_at(Nanos t) {
  const int64_t ns = t.count();
  return (ns / 1'000'000'000) * kTimerStepsPerSecond +
         (ns % 1'000'000'000) * kTimerStepsPerSecond / 1'000'000'000;
}

// What the down-counter reads at monotonic time t: it falls by one per step and wraps.
constexpr uint16_t timer_count_at(Nanos t) {
  return static_cast<uint16_t>(-static_cast<uint64_t>(timer_steps_at(t)));
}

// Duration of a number of timer steps.
constexpr Nanos timer_steps_duration(int64_t steps) {
  return Nanos{(steps / kTimerStepsPerSecond) * 1'000'000'000 +
               (steps % kTimerStepsPerSecond) * 1'000'000'000 / kTimerStepsPerSecond};
}

}  // namespace vela::platform
