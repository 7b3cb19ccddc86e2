// The device notices of the title row: the receive line's end and the clock warning, in the
// free cells right of the banner.
#pragma once

#include "station/station.hpp"

namespace vela {

// Draws the notices from the station's state (the free cells are cleared first).
void avis_titre(Station& s);
// Redraws them when the receive line's end notice is not the one shown; a pointer comparison
// otherwise, cheap enough for every pass of the live clock.
void avis_titre_si_change(Station& s);

}  // namespace vela
