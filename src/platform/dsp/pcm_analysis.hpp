// Measurement of rendered square waves: recovers the flip times from the samples, for the
// tests and benchmarks of the speaker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vela::platform {

// The times of the flips in a square wave rendered by SquareWaveRenderer (before any DC
// blocking), in samples from the first one, to a small fraction of a sample. A sample that
// lies between the two levels holds one flip, placed inside it by the share of each level;
// a full-level sample of the other sign holds a flip at its start. Two flips inside one
// sample cannot be told apart and are not reported.
std::vector<double> flip_times(const std::vector<int16_t>& samples, int16_t amplitude);

}  // namespace vela::platform
