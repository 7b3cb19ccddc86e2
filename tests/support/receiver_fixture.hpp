// Helpers for the receiver tests: a station whose start-up serial handler is a counting
// sentinel, changes delivered through the installed vector, and a buffer filled by hand.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "receiver/capture_buffer.hpp"
#include "support/sim_station.hpp"

namespace vela::testing {

struct ReceiverStation : SimStation {
  ReceiverStation() {
    // The handler "in place at start-up": it counts the changes it is given, so a test can
    // tell that stopping capture put it back.
    sim.rx.set_vector([calls = sentinel_calls](const platform::LineChange&) { ++*calls; });
    st.sVecRS = sim.rx.vector();
  }

  // One change as the receive line reports it, stamped with the given timer count, through
  // whatever handler is installed in the vector right now.
  void change(uint16_t count, bool dsr = true) {
    auto handler = sim.rx.vector();
    if (handler) handler(platform::LineChange{dsr, count, sim.clock.now()});
  }

  // Entries 0.. hold `values`, the write index follows them, no wrap.
  void fill(std::initializer_list<uint16_t> values) {
    uint16_t i = 0;
    for (uint16_t v : values) st.delta_t[i++] = v;
    st.delta_ecr = i;
    st.mx = 0;
  }

  std::vector<uint16_t> entries(uint16_t count) const {
    std::vector<uint16_t> out;
    for (uint16_t i = 0; i < count; ++i) out.push_back(st.delta_t[i]);
    return out;
  }

  std::shared_ptr<int> sentinel_calls = std::make_shared<int>(0);
};

}  // namespace vela::testing
