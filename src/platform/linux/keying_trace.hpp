// A record of the keying line for tests of the real program: every change of the register
// value goes to a file as it happens, so the file shows the line's last state after any exit.
#pragma once

#include <cstdint>
#include <optional>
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
  // one line "<monotonic nanoseconds> <value as two hex digits>", written straight to the file.
  void write_mcr(uint8_t value) override;

  // One sentence when the file could not be opened, else empty.
  const std::string& error() const { return error_; }

 private:
  ModemControl& line_;
  Clock& clock_;
  int fd_ = -1;
  std::optional<uint8_t> last_;
  std::string error_;
};

}  // namespace vela::platform::linux_dev
