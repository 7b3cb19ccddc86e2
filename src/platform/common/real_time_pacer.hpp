// Paces a source thread on the station's clock: sleeps until a deadline, one sleep per block in
// the usual case, and sees a stop from another thread at the latest one slice later. Precision
// is not needed: the samples carry their times.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.hpp"

namespace vela::platform {

class RealTimePacer {
 public:
  // The longest sleep: how late a stop may be seen.
  static constexpr Nanos kSlice = std::chrono::milliseconds{50};

  explicit RealTimePacer(Clock& clock) : clock_(clock) {}

  Nanos now() { return clock_.now(); }
  // Where a source whose blocks last `block` places its first sample: on the next step of the
  // system clock's seconds, so that its blocks end where the screen's clock is redrawn too
  // (see Clock::next_wall_step) and the system wakes once for both.
  Nanos start(Nanos block) { return clock_.next_wall_step(block); }
  // Returns true at `deadline` (or just after), false once stop() was called. A plain sleep,
  // not a wait on a condition variable: a wake-up costs one system call instead of three, and
  // the source wakes up many times a second.
  bool wait_until(Nanos deadline) {
    for (;;) {
      if (stopped_.load(std::memory_order_acquire)) return false;
      const Nanos left = deadline - clock_.now();
      if (left <= Nanos{0}) return true;
      std::this_thread::sleep_for(std::min(left, kSlice));
    }
  }
  void stop() { stopped_.store(true, std::memory_order_release); }
  bool stopped() const { return stopped_.load(std::memory_order_acquire); }

 private:
  Clock& clock_;
  std::atomic<bool> stopped_{false};
};

}  // namespace vela::platform
