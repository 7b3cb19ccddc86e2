// A serial port double for the receive-line tests: modem lines and counters in memory, and a
// wait for changes that blocks in a real system call (a pipe read), so that a signal breaks it
// as it breaks the kernel's wait.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/linux/serial_io.hpp"

namespace vela::testing {

class PipeSerialIo : public platform::linux_dev::SerialIo {
 public:
  PipeSerialIo() {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeSerialIo() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }

  int get_lines(int& bits) override {
    std::lock_guard lock(mutex_);
    bits = lines_;
    return 0;
  }
  int set_lines(int) override { return 0; }
  int clear_lines(int) override { return 0; }
  int wait_change(int) override {
    waits_.fetch_add(1);
    if (wait_error_) return wait_error_;
    char byte = 0;
    return ::read(fds_[0], &byte, 1) == 1 ? 0 : errno;
  }
  int counters(platform::linux_dev::LineCounters& out) override {
    if (counter_error_) return counter_error_;
    std::lock_guard lock(mutex_);
    out = counters_;
    return 0;
  }

  // Toggles the lines `bits`, `times` times; with `wake`, the waiting thread is woken once
  // (changes beyond the first one come while it is busy, as in a burst).
  void change(int bits, int times = 1, bool wake = true) {
    namespace ld = platform::linux_dev;
    {
      std::lock_guard lock(mutex_);
      for (int i = 0; i < times; ++i) {
        lines_ ^= bits;
        if (bits & ld::kLineDsr) ++counters_.dsr;
        if (bits & ld::kLineCts) ++counters_.cts;
        if (bits & ld::kLineCd) ++counters_.dcd;
        if (bits & ld::kLineRi) ++counters_.rng;
      }
    }
    if (wake) {
      const char byte = 1;
      [[maybe_unused]] const auto n = ::write(fds_[1], &byte, 1);
    }
  }
  // How many times the thread has entered the wait.
  int waits() const { return waits_.load(); }

  int wait_error_ = 0;     // set before the line starts: the wait is not supported
  int counter_error_ = 0;  // set before the line starts: no counters

 private:
  int fds_[2];
  std::mutex mutex_;
  int lines_ = 0;
  platform::linux_dev::LineCounters counters_;
  std::atomic<int> waits_{0};
};

}  // namespace vela::testing
