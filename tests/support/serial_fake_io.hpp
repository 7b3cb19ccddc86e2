// A SerialIo double for the serial keying tests: keeps the output lines' levels, records every
// ioctl it is asked for, fails the calls it is told to fail, and can stall its raises like an
// adapter in trouble.
#pragma once

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/linux/serial_io.hpp"

namespace vela::testing {

struct SerialCall {
  char op;  // 'S' set (TIOCMBIS), 'C' clear (TIOCMBIC)
  int bits;
  bool operator==(const SerialCall&) const = default;
};

class FakeSerialIo : public platform::linux_dev::SerialIo {
 public:
  int get_lines(int& bits) override {
    std::lock_guard lock(mutex_);
    bits = lines;
    return 0;
  }
  // A stalled raise takes effect at once, then does not return until release_stall().
  int set_lines(int bits) override {
    const int err = apply('S', bits);
    std::unique_lock lock(mutex_);
    if (stall_sets_) {
      ++stalled_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !stall_sets_; });
    }
    return err;
  }
  int clear_lines(int bits) override { return apply('C', bits); }
  int wait_change(int) override { return EINVAL; }
  int counters(platform::linux_dev::LineCounters&) override { return EINVAL; }

  // From now on every raise stalls until release_stall().
  void stall_sets() {
    std::lock_guard lock(mutex_);
    stall_sets_ = true;
  }
  void release_stall() {
    std::lock_guard lock(mutex_);
    stall_sets_ = false;
    changed_.notify_all();
  }
  // Waits until a raise is stalled.
  void wait_stalled() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stalled_ > 0; });
  }
  // The levels, read safely while another thread may be inside a call.
  int levels() {
    std::lock_guard lock(mutex_);
    return lines;
  }

  int lines = 0;  // current levels of the output lines (kLine* bits)
  std::vector<SerialCall> calls;
  int fail_sets_with = 0;    // when non-zero, every set fails with this errno
  int fail_clears_with = 0;  // when non-zero, every clear fails with this errno

 private:
  int apply(char op, int bits) {
    std::lock_guard lock(mutex_);
    calls.push_back({op, bits});
    const int err = op == 'S' ? fail_sets_with : fail_clears_with;
    if (err != 0) return err;
    lines = op == 'S' ? (lines | bits) : (lines & ~bits);
    return 0;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stall_sets_ = false;
  int stalled_ = 0;
};

}  // namespace vela::testing
