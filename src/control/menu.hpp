// The command menu: one key, one command, then the element string is rebuilt and the screen
// redrawn.
#pragma once

#include "station/station.hpp"

namespace vela {

// Handles exactly one command. Key 'Q' ends the station (throws StationExit with status 0).
void menu(Station& s);

}  // namespace vela
