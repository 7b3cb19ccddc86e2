// The receive line as the capture handler sees it: the port's modem-status interrupt (a change
// of DSR or of another status line), stamped with the interval timer's count, delivered to the
// handler installed in the serial interrupt vector while the interrupt is enabled and unmasked.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/types.hpp"

namespace vela::platform {

struct LineChange {
  bool dsr_changed = true;  // bit 1 of the modem status register
  uint16_t count = 0;       // timer channel 0 down-count latched at the change
  Nanos when{0};            // monotonic time of the change (for the live echo)
};

// An interrupt handler of the serial vector. Empty: no handler (what Linux starts with).
using LineHandler = std::function<void(const LineChange&)>;

class ReceiveLine {
 public:
  virtual ~ReceiveLine() = default;
  // The serial interrupt vector.
  virtual LineHandler vector() = 0;
  virtual void set_vector(LineHandler handler) = 0;
  // Interrupt enable register: 0x08 modem-status interrupt on, 0x00 off.
  virtual void set_interrupt_enable(uint8_t ier) = 0;
  // Interrupt controller mask bit of the port's line.
  virtual void set_irq_masked(bool masked) = 0;
  // A short notice for the screen's title row (code page 437) once the source behind the line
  // has ended, null while it runs. The port's line never ends; a sound file does.
  virtual const char* ended_notice() const { return nullptr; }
};

}  // namespace vela::platform
