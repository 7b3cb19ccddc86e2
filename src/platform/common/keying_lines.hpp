// The port's output lines as the operator wired them: which line keys the transmitter, which
// one is its PTT, and whether RTS still follows the arming of capture.
#pragma once

#include <cstdint>

#include "platform/modem_control.hpp"

namespace vela::platform {

enum class PortLine { none, dtr, rts };

// A modem-control decorator between the station's register values and the real port: the key
// bit (DTR) goes to the key line, the PTT request (kMcrPtt) to the PTT line. The arming of
// capture raises RTS only when no PTT line is chosen and RTS does not key: with a PTT line,
// RTS would key the transmitter on the usual DTR-key / RTS-PTT interfaces; without one, some
// interfaces take their power from RTS.
class KeyingLines : public ModemControl {
 public:
  // `key` and `ptt` are never the same line (except both none).
  KeyingLines(ModemControl& port, PortLine key, PortLine ptt) : port_(port), key_(key), ptt_(ptt) {}

  void write_mcr(uint8_t value) override;

  // The register value that reaches the port for the station's `value`.
  static uint8_t map(uint8_t value, PortLine key, PortLine ptt);

 private:
  ModemControl& port_;
  PortLine key_;
  PortLine ptt_;
};

}  // namespace vela::platform
