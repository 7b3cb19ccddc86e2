// A serial port that keys nothing: it records every modem-control write with its time, so
// tests can read the keying line's timeline.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.hpp"
#include "platform/modem_control.hpp"

namespace vela::platform::sim {

struct McrWrite {
  Nanos when;
  uint8_t value;
};

class SimModemControl : public ModemControl {
 public:
  explicit SimModemControl(Clock& clock) : clock_(clock) {}
  void write_mcr(uint8_t value) override { writes_.push_back({clock_.now(), value}); }
  const std::vector<McrWrite>& writes() const { return writes_; }
  void clear() { writes_.clear(); }
  // The register's last written value (key up before any write).
  uint8_t value() const { return writes_.empty() ? kMcrKeyUp : writes_.back().value; }

 private:
  Clock& clock_;
  std::vector<McrWrite> writes_;
};

}  // namespace vela::platform::sim
