// A whole sound brought to another sampling rate, at once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vela::platform {

// `sound` at `from_rate` made into the same sound at `to_rate`: exactly its length times
// to_rate / from_rate samples (rounded), a copy when the rates are the same; empty when the
// resampler cannot run (no memory for it).
std::vector<float> sound_at_rate(std::span<const float> sound, uint32_t from_rate,
                                 uint32_t to_rate);

}  // namespace vela::platform
