// The period choice and start-time dialogs.
#pragma once

#include "station/station.hpp"

namespace vela {

void periode(Station& s);
void hdb(Station& s);

}  // namespace vela
