// Scripted receive-line changes, delivered to the vector while the interrupt is armed.
#include "platform/sim/sim_receive_line.hpp"

namespace vela::platform::sim {

void SimReceiveLine::change_at(Nanos when, bool dsr) {
  clock_.at(when, [this, when, dsr] { raise(when, dsr); });
}

void SimReceiveLine::raise(Nanos when, bool dsr) {
  if (!armed() || !vector_) return;
  vector_(LineChange{dsr, timer_count_at(when), when});
}

}  // namespace vela::platform::sim
