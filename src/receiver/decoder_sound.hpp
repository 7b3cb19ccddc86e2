// The sound half of the Morse decoder: the pitch of a burst, its tone brought down to a complex
// baseband, and the stretches of a recording where a tone is heard.
#pragma once

#include <complex>
#include <cstddef>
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

// A dot length the keying's rhythm suggests, in samples, and how far its line stands out of the
// spectrum around it.
struct KeyingLine {
  double dot = 0;
  double strength = 0;
};

// The strongest lines of the keying's rhythm in `envelope` (a tone's smoothed amplitude) over
// [begin, end): the edges of the marks, wherever they fall, all sit on the grid of the dot, so the
// spectrum of the envelope's rate of change has a line at one over the dot (and its multiples)
// that no fitting to single marks can miss in the noise. At most `count` lines with a dot from
// `min_dot` to `max_dot` samples, strongest first.
std::vector<KeyingLine> keying_lines(const std::vector<float>& envelope, size_t begin, size_t end,
                                     size_t step, double min_dot, double max_dot, size_t count);

}  // namespace vela::decoder
