// A keying line wired to nothing, for the program running without a port: it keeps only the
// value written last, so that hours of sending cost no memory (tests record with
// SimModemControl instead).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/modem_control.hpp"

namespace vela::platform::sim {

class UnwiredModemControl : public ModemControl {
 public:
  // Safe from two threads (the station and the watchdog's cut).
  void write_mcr(uint8_t value) override { value_.store(value); }
  uint8_t value() const { return value_.load(); }

 private:
  std::atomic<uint8_t> value_{kMcrKeyUp};
};

}  // namespace vela::platform::sim
