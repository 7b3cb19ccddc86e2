// The slowed playback of the frozen capture, with shift-key navigation and the position bar.
// Playback timing is in timer steps through the speaker's waits.
#pragma once

#include <cstdint>

#include "station/station.hpp"

namespace vela {

// Plays entries 0 to ee - 1, each dee times as half-periods of entry / dec countdown steps
// (one countdown step standing for dec timer steps), flipping the speaker only for entries
// above min. The first playback after a clear smooths three times and clips at 2000 first.
// Left shift moves back 10 entries, right shift forward 10; any waiting key stops it and is
// left waiting. With playback = audio and sound kept for the freeze's span, the same
// preparation is followed by the playback of that sound (relire_son) instead.
void decode(Station& s);

}  // namespace vela
