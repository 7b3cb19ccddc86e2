// The keying line's timeline read back from the recorded modem-control writes: its edges, and
// the alternating key-up and key-down stretches measured in dot-lengths.
#pragma once

#include <vector>

#include "platform/sim/sim_modem_control.hpp"
#include "platform/types.hpp"

namespace vela::testing {

struct KeyEdge {
  platform::Nanos when;
  bool down;  // true: the line went down (DTR set); false: it went up
};

// The changes of the keying line (DTR, bit 0 of the register) in the writes, starting from key
// up. Repeated writes of the same state are not edges.
inline std::vector<KeyEdge> key_edges(const std::vector<platform::sim::McrWrite>& writes) {
  std::vector<KeyEdge> edges;
  bool down = false;
  for (const auto& w : writes) {
    const bool d = (w.value & 0x01) != 0;
    if (d == down) continue;
    edges.push_back({w.when, d});
    down = d;
  }
  return edges;
}

// Key-up and key-down stretches in turn from `start` to `end`, the first one key up (of length
// 0 when the line goes down at `start`), each in dot-lengths of `dot`.
inline std::vector<double> stretches_in_dots(const std::vector<platform::sim::McrWrite>& writes,
                                             platform::Nanos start, platform::Nanos end,
                                             platform::Nanos dot) {
  std::vector<double> stretches;
  platform::Nanos since = start;
  const auto in_dots = [dot](platform::Nanos d) {
    return static_cast<double>(d.count()) / static_cast<double>(dot.count());
  };
  for (const KeyEdge& e : key_edges(writes)) {
    stretches.push_back(in_dots(e.when - since));
    since = e.when;
  }
  stretches.push_back(in_dots(end - since));
  return stretches;
}

}  // namespace vela::testing
