// The sound half of the Morse decoder: the pitch of a burst, its tone brought down to a complex
// baseband, and the stretches of a recording where a tone is heard.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "receiver/morse_decoder.hpp"

namespace vela::decoder {

// The received tone shifted to 0 Hz: z[m] is heard at m / rate seconds from the start of the
// input, and holds the band tone_hz +- rate / 2 (positive frequencies only, so no image).
struct Baseband {
  std::vector<std::complex<float>> z;
  double rate = 0;
  double tone_hz = 0;
};

// The tone's pitch, the strongest line between 300 and 3000 Hz, and the baseband around it.
// Empty when the input has no samples.
Baseband to_baseband(std::span<const float> samples, uint32_t rate);

}  // namespace vela::decoder
