// The element keyer: dots, dashes and silences on the keying line, timed by absolute deadlines
// in keyer iterations, and the sending of the whole element string.
#pragma once

#include "station/station.hpp"

namespace vela {

void blanc(Station& s);  // one dot-length of silence
void point(Station& s);  // one dot, then key up
void trait(Station& s);  // one dash, then key up
void txx(Station& s);    // the element string, unless a key interrupts it

}  // namespace vela
