// The main screen: full redraw, command panel and message line.
#pragma once

#include "station/station.hpp"

namespace vela {

void aff(Station& s);
void afm(Station& s);
void afmsg(Station& s);

}  // namespace vela
