// The capture stream's time base: a minimum filter that follows a slow drift, and a slewed
// time base behind it.
#include "platform/dsp/capture_time_base.hpp"

#include <algorithm>

namespace vela::platform {

void CaptureTimeBase::update(Nanos now, int64_t captured, int64_t delay) {
  const double estimate =
      static_cast<double>(now.count()) - static_cast<double>(captured + delay) * ns_per_sample_;
  if (!have_) {
    have_ = true;
    best_ns_ = base_ns_ = estimate;
    since_ = now;
    captured_ = captured;
  } else {
    // Elapsed in stream time: a burst of reads after a late one moves the base no faster
    // than the samples go by.
    const double elapsed =
        static_cast<double>(std::max<int64_t>(0, captured - captured_)) * ns_per_sample_;
    best_ns_ = std::min(estimate, best_ns_ + drift_ * elapsed);
    if (now - since_ < lock_) {
      base_ns_ = best_ns_;
    } else {
      base_ns_ += std::clamp(best_ns_ - base_ns_, -slew_ * elapsed, slew_ * elapsed);
    }
  }
  captured_ = captured;
}

}  // namespace vela::platform
