// A station on simulated devices and virtual time, in one line: SimStation s;
#pragma once

#include <string>

#include "control/main_loop.hpp"
#include "platform/sim/sim_devices.hpp"
#include "station/station.hpp"

namespace vela::testing {

struct SimStation {
  explicit SimStation(platform::TimeOfDay start = platform::TimeOfDay{0, 10, 0, 0},
                      platform::Date date = platform::Date{1996, 5, 3})
      : sim(start, date) {}

  // Start-up and main loop until the keys run out or the stop time is reached.
  int run() { return run_station(station, &exit_message); }
  int run_for(platform::Nanos duration) {
    sim.clock.stop_at(sim.clock.now() + duration);
    return run();
  }

  platform::sim::SimDevices sim;
  Station station{sim.devices()};
  StationState& st = station.st;
  std::string exit_message;
};

}  // namespace vela::testing
