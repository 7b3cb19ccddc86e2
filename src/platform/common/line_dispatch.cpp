// Thread-safe vector, enable and mask of a threaded receive line, and the delivery of changes.
#include "platform/common/line_dispatch.hpp"

namespace vela::platform {

// Returns a copy of the installed handler, or an empty handler when none was ever set.
LineHandler LineDispatch::vector() {
  std::lock_guard lock(mutex_);
  return handler_ ? *handler_ : LineHandler{};
}

void LineDispatch::set_vector(LineHandler handler) {
  // Built before taking the lock; a delivery still holding the old pointer keeps that handler
  // alive until its call returns.
  auto shared = std::make_shared<const LineHandler>(std::move(handler));
  std::lock_guard lock(mutex_);
  handler_ = std::move(shared);
}

void LineDispatch::set_interrupt_enable(uint8_t ier) {
  std::lock_guard lock(mutex_);
  ier_ = ier;
}

void LineDispatch::set_irq_masked(bool masked) {
  std::lock_guard lock(mutex_);
  masked_ = masked;
}

bool LineDispatch::armed() const {
  std::lock_guard lock(mutex_);
  // Bit 0x08 of the enable value is the modem-status interrupt.
  return (ier_ & 0x08) != 0 && !masked_;
}

bool LineDispatch::deliver(const LineChange& change) {
  std::shared_ptr<const LineHandler> handler;
  {
    std::lock_guard lock(mutex_);
    // Nothing is delivered when that bit is clear, the line is masked, or no callable handler is
    // installed.
    if ((ier_ & 0x08) == 0 || masked_ || !handler_ || !*handler_) return false;
    handler = handler_;
  }
  (*handler)(change);
  return true;
}

}  // namespace vela::platform
