// The first serial port's modem control register: DTR is the keying line, RTS is raised while
// capture is armed. The values are the register values the station writes.
#pragma once

#include <cstdint>

namespace vela::platform {

inline constexpr uint8_t kMcrKeyUp = 0x08;    // OUT2: key up
inline constexpr uint8_t kMcrKeyDown = 0x09;  // DTR + OUT2: key down
inline constexpr uint8_t kMcrArmed = 0x0A;    // RTS + OUT2: capture armed, key up
// OUT1, which has no line of its own on a serial adapter: the keyer sets it for the whole of a
// sending when the transmitter has a PTT line, and the port maps it to the line chosen for it.
inline constexpr uint8_t kMcrPtt = 0x04;

class ModemControl {
 public:
  virtual ~ModemControl() = default;
  // Writes the whole register: bit 0 DTR, bit 1 RTS, bit 2 the PTT request (OUT1 and OUT2 have
  // no line of their own here).
  virtual void write_mcr(uint8_t value) = 0;
};

}  // namespace vela::platform
