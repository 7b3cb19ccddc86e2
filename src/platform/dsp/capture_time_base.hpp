// When sample 0 of a capture stream was heard, estimated from the clock at each read and the
// device's delay: the smallest recent estimate, followed at a limited slew so that intervals
// between samples stay true while the estimate improves.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/types.hpp"

namespace vela::platform {

class CaptureTimeBase {
 public:
  // `drift` is how fast the best estimate may rise, as a fraction of the stream time elapsed (a
  // card's crystal slower than the clock); `slew` how fast the time base follows it either way,
  // after `lock` of taking it as it comes. The slew must exceed the drift.
  explicit CaptureTimeBase(uint32_t rate, double drift = 200e-6, double slew = 300e-6,
                           Nanos lock = std::chrono::seconds{1})
      : ns_per_sample_(1e9 / rate), drift_(drift), slew_(slew), lock_(lock) {}

  // After a read at clock time `now`: `captured` samples have been read since sample 0 and
  // `delay` more wait in the device. Reading late only makes an estimate later, so the smallest
  // is the best; it may rise by `drift` of the time elapsed and falls at once. The time base
  // moves toward it by at most `slew` of the time elapsed, so that a better estimate never
  // makes a step in the times of the samples (at 300 ppm a half-period of 500 us changes by
  // 0.15 us).
  void update(Nanos now, int64_t captured, int64_t delay);
  // Starts afresh (samples were lost).
  void reset() { have_ = false; }
  bool known() const { return have_; }
  // The time at which sample `index` was heard.
  Nanos time_of(int64_t index) const {
    return Nanos{static_cast<int64_t>(base_ns_ + static_cast<double>(index) * ns_per_sample_)};
  }

 private:
  double ns_per_sample_;
  double drift_;
  double slew_;
  Nanos lock_;
  bool have_ = false;
  double best_ns_ = 0;    // the best estimate of sample 0's time
  double base_ns_ = 0;    // the time base in use
  int64_t captured_ = 0;  // at the last update
  Nanos since_{0};        // first update after a reset
};

}  // namespace vela::platform
