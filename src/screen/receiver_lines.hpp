// The receiver's two screen lines: the statistics line of rows 8-9 and the playback position
// bar of row 25.
#pragma once

#include <cstdint>

#include "station/station.hpp"

namespace vela {

// The statistics line in the window (2, 8, 79, 9); the full-screen window afterwards.
void lecture(Station& s);
// The position bar on row 25: "nbt=<ee> cour=<l>" and a block at column 20 + 60 l / ee.
void affbuf(Station& s, uint16_t l);
// The same bar over `nbt` positions instead of ee (the slices of the playback of sound).
void affbuf(Station& s, uint16_t l, uint16_t nbt);

}  // namespace vela
