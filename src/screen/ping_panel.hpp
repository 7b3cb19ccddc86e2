// The panel of the last pings read: rows 10 to 14 of the main screen, inside the frame, newest
// last, one ping a row: UTC time, speed in letters a minute and the text.
#pragma once

#include <string>

#include "station/station.hpp"

namespace vela {

// The row of one ping: "18:42:07 2010 lpm  QQ1QQ QQ0QQ 26 26", cut to the panel's width.
std::string ligne_ping(const PingLu& ping);
// Draws the panel (blank before any ping); the full-screen window afterwards.
void afpings(Station& s);
// Draws it again only when a ping came since it was last drawn.
void afpings_nouveaux(Station& s);

}  // namespace vela
