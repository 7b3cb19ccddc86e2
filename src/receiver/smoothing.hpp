// One smoothing pass over the capture buffer, and the statistics line.
// A pass clips long intervals at 2000 timer steps and averages each entry with the next.
#pragma once

#include "station/station.hpp"

namespace vela {

// One pass over entries 0 to ee - 1: clip at 2000 four entries ahead, average each entry with
// the next, then the statistics and the statistics line.
void lissage(Station& s);
// The statistics line in the window (2, 8, 79, 9); the full-screen window afterwards.
void lecture(Station& s);
// min, max and moy of entries 0 to ee - 1 (moy 0 when ee is 0).
void statistiques(StationState& st);

}  // namespace vela
