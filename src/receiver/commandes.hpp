// The receiver's command keys, for the command menu to call: play back ('&'), clear and
// re-arm ('1'), smooth ('L'), and the playback repeat count up ('U') and down ('O').
#pragma once

#include "station/station.hpp"

namespace vela {

// '&': transmission off, capture frozen (if not yet), slowed playback.
void touche_lecture(Station& s);
// '1': transmission off, buffer cleared and capture armed, from any state.
void touche_effacer(Station& s);
// 'L': one smoothing pass with its statistics line, then the waiting keys discarded.
void touche_lissage(Station& s);
// 'U': dee + 1 in 16 bits, then the waiting keys discarded.
void touche_dee_plus(Station& s);
// 'O': dee - 1 in 16 bits, back to 1 above 1000, then the waiting keys discarded.
void touche_dee_moins(Station& s);

}  // namespace vela
