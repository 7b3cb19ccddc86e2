// The station run for real: the devices chosen by the options assembled in order, the terminal
// taken and given back, and the sentences for the operator after the run.
#pragma once

#include "app/options.hpp"

namespace vela::app {

// Runs the station until it stops; returns the exit status (0 quit, 2 a device, 3 the terminal
// closed, 128 + signal). Writes its sentences on standard error.
int run(const Options& options);

}  // namespace vela::app
