// Start-up, the main loop with its transmit cycle, and the two keyboard-discard routines.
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
// Discards every key waiting in the keyboard buffer.
void kbb(Station& s);
// If a key waits: discards every waiting key, then runs the command menu once.
void kbb1(Station& s);
// Waits until a key is available, refreshing the live clock on every pass.
void attendre_touche(Station& s);

}  // namespace vela
