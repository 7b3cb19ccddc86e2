// How long the station takes to bring a start time typed far back onto its current own period:
// the virtual time until its own period opens, and the machine time spent on it.
#include <chrono>
#include <cstdio>

#include "control/main_loop.hpp"
#include "platform/sim/sim_devices.hpp"
#include "schedule/transmit_window.hpp"
#include "station/station.hpp"

namespace {

using namespace std::chrono_literals;
using vela::platform::Nanos;
using vela::platform::TimeOfDay;

struct Cas {
  const char* nom;
  char choix;
  TimeOfDay heure;   // time of day at entry
  TimeOfDay depart;  // typed start
};

void mesurer(const Cas& c) {
  vela::platform::sim::SimDevices sim(c.heure);
  vela::Station s(sim.devices());
  auto& st = s.st;
  st.e = c.choix;
  st.perio = 1;
  st.hdebu = 1;
  st.dep = c.depart;
  st.fff = c.depart;
  vela::zz(s);
  sim.clock.stop_at(24h);  // lets the waiting loop pace itself on virtual time

  // One transmit attempt: it tests the window and waits until the own period opens.
  const auto debut_machine = std::chrono::steady_clock::now();
  vela::emission(s);
  const auto machine = std::chrono::steady_clock::now() - debut_machine;
  std::printf("%-46s %8.3f s virtual  %8.3f ms machine  window %02d:%02d:%02d\n", c.nom,
              std::chrono::duration<double>(sim.clock.now()).count(),
              std::chrono::duration<double, std::milli>(machine).count(), st.dep.ti_hour,
              st.dep.ti_min, st.dep.ti_sec);
}

}  // namespace

int main() {
  const Cas cas[] = {
      {"5 min, start 2 h 42 back (08:00 at 10:42)", '4', {42, 10, 0, 0}, {0, 8, 0, 0}},
      {"1 min, start 22 h 40 back (00:10 at 22:50)", '1', {50, 22, 0, 0}, {10, 0, 0, 0}},
      {"10 s, start 22 h 59 back (01:00 at 23:59)", '6', {59, 23, 0, 0}, {0, 1, 0, 0}},
  };
  std::printf(
      "Catching up with a start typed far back (one window test moves two periods;\n"
      "passes that move the window are not paced):\n");
  for (const auto& c : cas) mesurer(c);
  return 0;
}
