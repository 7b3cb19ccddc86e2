// A serial port double whose wait for modem-line changes behaves like the kernel's: it returns
// on a change that comes while it waits; a change that comes while nobody waits shows only in
// the counters, so a burst faster than the reader loses changes as on a real port.
#pragma once

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/linux/serial_io.hpp"

namespace vela::testing {

class TimedSerialIo : public platform::linux_dev::SerialIo {
 public:
  int get_lines(int& bits) override {
    std::lock_guard lock(m_);
    bits = lines_;
    return 0;
  }
  int set_lines(int) override { return 0; }
  int clear_lines(int) override { return 0; }
  int wait_change(int) override {
    std::unique_lock lock(m_);
    if (shut_) return EINTR;
    const uint64_t seen = gen_;
    cv_.wait(lock, [&] { return gen_ != seen || shut_; });
    return shut_ ? EINTR : 0;
  }
  int counters(platform::linux_dev::LineCounters& out) override {
    std::lock_guard lock(m_);
    out = c_;
    return 0;
  }
  void toggle_dsr() {
    {
      std::lock_guard lock(m_);
      lines_ ^= platform::linux_dev::kLineDsr;
      ++c_.dsr;
      ++gen_;
    }
    cv_.notify_one();
  }
  void shut() {
    {
      std::lock_guard lock(m_);
      shut_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int lines_ = 0;
  platform::linux_dev::LineCounters c_;
  uint64_t gen_ = 0;
  bool shut_ = false;
};

}  // namespace vela::testing
