// The date and time line and the live clock.
#pragma once

#include "station/station.hpp"

namespace vela {

void aftime(Station& s);
void aft(Station& s);

}  // namespace vela
