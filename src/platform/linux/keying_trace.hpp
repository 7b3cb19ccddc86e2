// A record of the keying line for tests of the real program: every change of the register
// value goes to a file as it happens, so the file shows the line's last state after any exit.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/clock.hpp"
#include "platform/modem_control.hpp"

namespace vela::platform::linux_dev {

class KeyingTrace : public ModemControl {
 public:
  // Opens (truncates) `path`; on failure error() says why and the writes still reach the line.
  KeyingTrace(ModemControl& line, Clock& clock, const std::string& path);
  ~KeyingTrace() override;
  KeyingTrace(const KeyingTrace&) = delete;
  KeyingTrace& operator=(const KeyingTrace&) = delete;

  // Passes the value to the line, then records it when it differs from the last one recorded:
  // one line "<monotonic nanoseconds> <value as two hex digits>", written straight to the file
  // without ever waiting (a pipe whose reader lags loses the line, counted in lost()). When the
  // line fails, the value recorded is the one the failure leaves (DTR and RTS dropped) before
  // the failure goes on. Safe from two threads (the station and the watchdog's cut).
  void write_mcr(uint8_t value) override;

  // One sentence when the file could not be opened, else empty.
  const std::string& error() const { return error_; }
  // The descriptor of the open file (-1 when it could not be opened).
  int fd() const { return fd_; }
  // Lines that could not be written, and one sentence about them after the run (empty when
  // none was lost).
  uint32_t lost() const { return lost_.load(); }
  std::string status() const;

 private:
  void record(uint8_t value);

  ModemControl& line_;
  Clock& clock_;
  std::string path_;
  int fd_ = -1;
  std::atomic<int> last_{-1};  // the value last recorded, -1 before the first
  std::atomic<uint32_t> lost_{0};
  std::atomic<int> last_error_{0};
  std::string error_;
};

}  // namespace vela::platform::linux_dev
