// Helpers for the command-key tests: timed typing in seconds of virtual time, and reading the
// keying line's timeline as key-down edges.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/sim/sim_modem_control.hpp"
#include "station/state.hpp"
#include "support/sim_station.hpp"

namespace vela::testing {

inline platform::Nanos secondes(double s) {
  return std::chrono::duration_cast<platform::Nanos>(std::chrono::duration<double>(s));
}

// Keys that arrive at virtual time `s` seconds.
inline void taper_a(SimStation& st, double s, std::string_view keys) {
  st.sim.keyboard.type_at(secondes(s), keys);
}

// One key-down of the keying line: when DTR went up and how long it stayed up.
struct Manipulation {
  platform::Nanos debut;
  platform::Nanos duree;
};

// Every rising edge of DTR in the recorded modem-control writes, with its length (a key still
// down at the end has the length up to the last write).
inline std::vector<Manipulation> manipulations(const platform::sim::SimModemControl& port) {
  std::vector<Manipulation> out;
  bool down = false;
  for (const auto& w : port.writes()) {
    const bool dtr = (w.value & 0x01) != 0;
    if (dtr && !down) out.push_back({w.when, platform::Nanos{0}});
    if (!dtr && down) out.back().duree = w.when - out.back().debut;
    down = dtr;
  }
  return out;
}

// Key-downs that began at or after `depuis`.
inline size_t manipulations_depuis(const platform::sim::SimModemControl& port,
                                   platform::Nanos depuis) {
  size_t n = 0;
  for (const auto& m : manipulations(port)) n += m.debut >= depuis ? 1 : 0;
  return n;
}

// Dots and dashes in the element string: the key-downs of one whole sending.
inline size_t elements(const StationState& st) {
  size_t n = 0;
  for (const char* p = st.strang; *p != '\0'; ++p) n += (*p == '1' || *p == '2') ? 1 : 0;
  return n;
}

}  // namespace vela::testing
