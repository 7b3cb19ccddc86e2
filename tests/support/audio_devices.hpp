// Test doubles for the sound and receive-line tests: a sample sink in memory and a clock on
// real monotonic time (for the tests that run the device threads).
#pragma once

#include <chrono>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "platform/linux/pcm_sink.hpp"

namespace vela::testing {

class MemorySink : public platform::linux_dev::PcmSink {
 public:
  explicit MemorySink(uint32_t rate = 48000) : rate_(rate) {}
  uint32_t rate() const override { return rate_; }
  bool write(std::span<const int16_t> samples) override {
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), samples.begin(), samples.end());
    ++writes_;
    return !fail_;
  }
  std::string failure() const override { return fail_ ? "device unplugged" : ""; }

  std::vector<int16_t> samples() const {
    std::lock_guard lock(mutex_);
    return samples_;
  }
  void fail_from_now() {
    std::lock_guard lock(mutex_);
    fail_ = true;
  }

 private:
  uint32_t rate_;
  mutable std::mutex mutex_;
  std::vector<int16_t> samples_;
  int writes_ = 0;
  bool fail_ = false;
};

// Monotonic time from the steady clock, for tests whose device threads run in real time.
class SteadyClock : public platform::Clock {
 public:
  platform::Nanos now() override {
    return std::chrono::duration_cast<platform::Nanos>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
  void wait_until(platform::Nanos deadline) override {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(deadline)));
  }
  void sleep(uint16_t seconds) override { wait_until(now() + std::chrono::seconds{seconds}); }
  platform::TimeOfDay gettime() override { return {}; }
  platform::Date getdate() override { return {}; }
  uint8_t read_rtc_seconds() override { return 0; }
};

}  // namespace vela::testing
