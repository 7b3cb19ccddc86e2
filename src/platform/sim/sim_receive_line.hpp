// A scripted receive line: changes at virtual times, delivered like interrupts to the
// installed vector while the modem-status interrupt is enabled and unmasked.
#pragma once

#include "platform/receive_line.hpp"
#include "platform/sim/virtual_clock.hpp"

namespace vela::platform::sim {

class SimReceiveLine : public ReceiveLine {
 public:
  explicit SimReceiveLine(VirtualClock& clock) : clock_(clock) {}

  LineHandler vector() override { return vector_; }
  void set_vector(LineHandler handler) override { vector_ = std::move(handler); }
  void set_interrupt_enable(uint8_t ier) override { ier_ = ier; }
  void set_irq_masked(bool masked) override { masked_ = masked; }
  const char* ended_notice() const override { return ended_notice_; }

  // A change of DSR (or, with dsr false, of another status line) at virtual time `when`.
  void change_at(Nanos when, bool dsr = true);
  // Delivers one change now, as the interrupt would.
  void raise(Nanos when, bool dsr = true);
  // The source behind the line ends, with `notice` for the title row.
  void end_source(const char* notice) { ended_notice_ = notice; }

  bool armed() const { return (ier_ & 0x08) != 0 && !masked_; }
  uint8_t interrupt_enable() const { return ier_; }
  bool irq_masked() const { return masked_; }

 private:
  VirtualClock& clock_;
  LineHandler vector_;
  uint8_t ier_ = 0;
  bool masked_ = true;
  const char* ended_notice_ = nullptr;
};

}  // namespace vela::platform::sim
