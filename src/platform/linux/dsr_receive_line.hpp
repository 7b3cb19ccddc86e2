// The receive line on a real serial port: a thread waits for modem-line changes, stamps each
// with the monotonic clock and the timer count, and delivers it like the port's interrupt.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.hpp"
#include "platform/common/line_dispatch.hpp"
#include "platform/linux/serial_io.hpp"

namespace vela::platform::linux_dev {

// One wake-up of the thread delivers at most one change. When the port's counters show that
// DSR changed more than once since the last wake-up (changes that came while the thread was
// busy), the extra ones are counted as missed and not delivered: their times are unknown, and
// made-up times would put false intervals in the capture.
//
// A port that cannot wait for changes (TIOCMIWAIT unsupported) is read every millisecond
// instead; status() then says that reception is degraded.
class DsrReceiveLine : public LineDispatch {
 public:
  DsrReceiveLine(SerialIo& io, Clock& clock);
  ~DsrReceiveLine() override;
  DsrReceiveLine(const DsrReceiveLine&) = delete;
  DsrReceiveLine& operator=(const DsrReceiveLine&) = delete;

  // DSR changes seen only in the port's counters.
  uint64_t missed_changes() const { return missed_.load(); }
  // Wake-ups that found a change (delivered or not, armed or not).
  uint64_t changes_seen() const { return seen_.load(); }
  // One sentence for the operator when reception is degraded or lost; empty when all is well.
  std::string status() const;

 private:
  void run();
  // Reads what changed since the last look and delivers it.
  void take_change(Nanos when);
  // Polling mode: returns after `period` or at shutdown.
  void pause(std::chrono::milliseconds period);
  void set_status(std::string sentence);

  SerialIo& io_;
  Clock& clock_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<uint64_t> missed_{0};
  std::atomic<uint64_t> seen_{0};

  // Thread side.
  bool have_counters_ = false;
  LineCounters last_counters_;
  int last_lines_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::string status_;
  std::thread thread_;
};

}  // namespace vela::platform::linux_dev
