// Paces a source thread on the station's clock: waits until a deadline in short sleeps that a
// stop from another thread cuts short. Precision is not needed: the samples carry their times.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/clock.hpp"

namespace vela::platform {

class RealTimePacer {
 public:
  explicit RealTimePacer(Clock& clock) : clock_(clock) {}

  Nanos now() { return clock_.now(); }
  // Returns true at `deadline`, false as soon as stop() was called.
  bool wait_until(Nanos deadline) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stopped_) return false;
      const Nanos left = deadline - clock_.now();
      if (left <= Nanos{0}) return true;
      wake_.wait_for(lock, std::min<Nanos>(left, std::chrono::milliseconds{50}));
    }
  }
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
  }
  bool stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  Clock& clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
};

}  // namespace vela::platform
