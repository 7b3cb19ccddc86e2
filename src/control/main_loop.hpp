// Start-up, the main loop with its transmit cycle, and the key that opens the menu.
#pragma once

#include <string>

#include "station/station.hpp"

namespace vela {

// The ten start-up steps, in order.
void demarrage(Station& s);
// Start-up then the main loop, until the station stops; returns the exit status and, when
// given a place for it, the sentence for the operator. The key is
// up when it returns, whatever ended the run.
int run_station(Station& s, std::string* message = nullptr);
// One transmit attempt, gated by the schedule.
void emission(Station& s);
// If a key waits: discards every waiting key, then runs the command menu once.
void kbb1(Station& s);

}  // namespace vela
