// Automatic reading of high-speed Morse from one meteor ping: from a burst of sound or from the
// capture entries of the receive line, with the speed, tone and element timings found.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vela {

// One mark as decided, in seconds from the start of the input, and the character of the text
// it belongs to (an index into DecodedBurst::text).
struct DecodedElement {
  double start_s = 0;
  double end_s = 0;
  size_t char_index = 0;
};

struct DecodedBurst {
  // The text read: '_' where a character could not be read (a ping cut inside it, a pattern
  // that is no character, marks that contradict the reading), one blank per word gap, no
  // blank at either end. Empty when no Morse was found.
  std::string text;
  double lpm = 0;       // letters a minute (the dot lasts 6 / lpm seconds), 0 when unknown
  double tone_hz = 0;   // pitch of the received tone, 0 when unknown (the line's changes)
  double snr_db = NAN;  // tone power over the noise in 2.5 kHz, NaN when unknown
  // How clearly the slots of the characters read as they were read: 1 as clean keying, 0 no
  // evidence either way. Readings that agree too little with their evidence give no text.
  double agreement = 0;
  double start_s = 0;  // first and last decided mark, from the start of the input
  double length_s = 0;
  std::vector<DecodedElement> elements;  // in time order
};

// A stretch of samples where a tone is heard.
struct BurstSpan {
  size_t first = 0;
  size_t count = 0;
};

// What the capture entries hold: the DSR line (each change flips mark and space), or a tone's
// zero crossings from a sound source (a mark is a run of half-periods, a space one long entry).
enum class ChangeForm { automatic, line, zero_crossings };

struct DecoderSettings {
  double min_lpm = 100;
  double max_lpm = 10000;
};

// Reads the Morse of a burst of mono audio at `rate` (4 to 192 kHz); the tone, between 300 and
// 3000 Hz, is found on the way. Noise alone or digital silence give an empty text.
DecodedBurst decode_sound(std::span<const float> samples, uint32_t rate,
                          const DecoderSettings& settings = {});

// Reads the Morse of capture entries: each entry is the timer steps (1 / 2 386 364 s) since the
// previous change of the receive line. Times in the result count from the change before the
// first entry. An entry wraps past 65 535 steps (27.5 ms): below about 1500 lpm a word gap is
// not measured and may read as a character gap.
DecodedBurst decode_changes(std::span<const uint16_t> delta_t_steps,
                            ChangeForm form = ChangeForm::automatic,
                            const DecoderSettings& settings = {});

// Reads the Morse of changes of the receive line given by their times in seconds (any origin),
// which keep the gaps longer than 16-bit entries hold (word gaps), the line quiet before the
// first change. Times in the result count from 0.1 s before the first change.
DecodedBurst decode_change_times(std::span<const double> change_s,
                                 ChangeForm form = ChangeForm::automatic,
                                 const DecoderSettings& settings = {});

// The stretches of a recording where a tone stands out of the noise, in time order, each padded
// by 150 ms on either side (a fading tail
// still reads after the tone has sunk under the detection threshold); digital silence and noise
// alone give none.
std::vector<BurstSpan> find_bursts(std::span<const float> samples, uint32_t rate);

}  // namespace vela
