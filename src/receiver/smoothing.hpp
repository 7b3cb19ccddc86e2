// One smoothing pass over the capture buffer, and the statistics line.
#pragma once

#include "station/station.hpp"

namespace vela {

void lissage(Station& s);
void lecture(Station& s);

}  // namespace vela
