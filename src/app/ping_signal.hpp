// What the picture of a ping shows of its sound: the spectrogram of a band around the tone, the
// tone's envelope, and the tone itself when nobody measured it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vela::app {

// Power in dB of `rows` frequencies from low_hz (row 0) to high_hz, at `columns` times evenly
// spread over the sound (column c centred on sample (c + 0.5) x size / columns).
struct Spectrogram {
  int columns = 0, rows = 0;
  double low_hz = 0, high_hz = 0;
  std::vector<float> db;  // row-major: db[row * columns + column]
  float at(int row, int column) const { return db[static_cast<size_t>(row) * columns + column]; }
};

// STFT with a Hann window of one dot (`dot_s`), so that a dot fills one window and the marks
// stand apart in time, over tone_hz +- half_band_hz. When a column spans more than a window (a
// long sound), it holds the highest power of up to 8 windows across its span, so that no mark
// falls between columns. Samples that are not numbers count as silence.
Spectrogram spectrogram(std::span<const float> samples, uint32_t rate, double tone_hz,
                        double half_band_hz, double dot_s, int columns);

// The strongest frequency between 200 Hz and 4 kHz (or the Nyquist frequency), from the
// spectrum averaged over the whole sound; 0 for silence.
double strongest_tone(std::span<const float> samples, uint32_t rate);

// The tone's amplitude through the sound, every `step` samples: value i is the amplitude around
// samples i x step to (i + 1) x step.
struct Envelope {
  std::vector<float> amplitude;
  size_t step = 1;
};

// The sound mixed down to 0 Hz by tone_hz, averaged over blocks of a sixteenth of a dot, then
// smoothed by two running means of half a dot: this keeps the marks' shape, removes the image at
// twice the tone, and keeps the memory small for a long recording.
Envelope tone_envelope(std::span<const float> samples, uint32_t rate, double tone_hz, double dot_s);

}  // namespace vela::app
