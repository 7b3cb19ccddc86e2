// The slowed playback of the frozen capture, with shift-key navigation and the position bar.
#pragma once

#include <cstdint>

#include "station/station.hpp"

namespace vela {

void decode(Station& s);
void affbuf(Station& s, uint16_t l);

}  // namespace vela
