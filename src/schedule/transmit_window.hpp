// The transmit window: its end from its start and the period, and the test that holds or
// releases transmission, freezes and re-arms capture, and rolls the window on.
#pragma once

#include "station/station.hpp"

namespace vela {

void zz(Station& s);
void testfin(Station& s);

}  // namespace vela
