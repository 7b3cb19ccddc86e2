// A keying line wired to nothing, for the program running without a port: it keeps only the
// value written last, so that hours of sending cost no memory (tests record with
// SimModemControl instead).
#pragma once

#include <cstdint>

#include "platform/modem_control.hpp"

namespace vela::platform::sim {

class UnwiredModemControl : public ModemControl {
 public:
  void write_mcr(uint8_t value) override { value_ = value; }
  uint8_t value() const { return value_; }

 private:
  uint8_t value_ = kMcrKeyUp;
};

}  // namespace vela::platform::sim
