// One smoothing pass over the capture buffer, and the statistics.
// A pass clips long intervals at 2000 timer steps and averages each entry with the next.
#pragma once

#include "station/station.hpp"

namespace vela {

// Intervals longer than this many timer steps are clipped to it by smoothing and by the first
// playback after a clear.
inline constexpr uint16_t kEcretage = 2000;

// One pass over entries 0 to ee - 1: clip at 2000 four entries ahead, average each entry with
// the next, then the statistics and the statistics line.
void lissage(Station& s);
// min, max and moy of entries 0 to ee - 1 (moy 0 when ee is 0).
void statistiques(StationState& st);

}  // namespace vela
