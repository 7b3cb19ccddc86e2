// The capture buffer's life: clear and arm, freeze, and the number of entries worked on.
// The clear never interleaves with the capture handler, whatever thread runs it.
#pragma once

#include "station/station.hpp"

namespace vela {

// Clears the buffer and arms capture, never interleaved with the handler.
void razdelta(Station& s);
// Freezes capture: if not frozen yet, enregistre 1, the interrupt stopped, and the freeze noted
// in dernier_gel with its cause.
void geler(Station& s, Gel::Cause cause);
// The valid-entry rule: ee from mx and delta_ecr, at least 1.
void fixer_ee(Station& s);
// The transmit-window test outside the window: a frozen buffer is cleared and capture armed;
// an armed or stopped capture is left as it is.
void degeler(Station& s);

}  // namespace vela
