// The serial vector, interrupt enable and mask of a receive line whose changes are raised by a
// thread of its own: thread-safe, and delivering a change only while the line is armed.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/receive_line.hpp"

namespace vela::platform {

class LineDispatch : public ReceiveLine {
 public:
  LineHandler vector() override;
  void set_vector(LineHandler handler) override;
  void set_interrupt_enable(uint8_t ier) override;
  void set_irq_masked(bool masked) override;

  // The modem-status interrupt is enabled and unmasked.
  bool armed() const;

 protected:
  // Calls the installed handler with the change when the line is armed and has a handler;
  // returns whether it did. The handler runs outside this object's lock, so the station may
  // arm and stop the line while holding the lock its handler takes; a change raised just
  // before a stop can therefore still reach the handler once, after the stop.
  bool deliver(const LineChange& change);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const LineHandler> handler_;
  uint8_t ier_ = 0;
  bool masked_ = true;
};

}  // namespace vela::platform
