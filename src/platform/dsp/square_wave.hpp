// The pure square-wave renderer of the speaker: flip times in timer steps become 16-bit PCM
// samples, with exact integer sample timing so that no rounding builds up over a long playback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vela::platform {

// Renders a speaker cone that rests (level 0) until its first flip and then swings between +1
// and -1 at each flip. Each sample is the mean level over its own sample interval (a box
// filter), so a flip that falls inside a sample shows as an intermediate value and its time
// is kept to a fraction of a sample. Time is counted in timer steps from the renderer's
// origin; sample k covers steps [k * S / R, (k + 1) * S / R), S steps per second, R samples
// per second, computed in integers (units of 1 / R step).
class SquareWaveRenderer {
 public:
  SquareWaveRenderer(uint32_t sample_rate, int16_t amplitude);

  // Appends every sample that ends at or before `step`, integrating the level up to `step`.
  // A time before the current position is taken as the current position.
  void advance_to(int64_t step, std::vector<int16_t>& out);
  // Toggles the level at the current position (from rest the cone goes to +1).
  void flip() { level_ = level_ > 0 ? -1 : 1; }
  // Back to rest at the current position.
  void rest() { level_ = 0; }

  int level() const { return level_; }
  uint32_t sample_rate() const { return rate_; }
  int16_t amplitude() const { return amplitude_; }
  // The current position, in timer steps, rounded down.
  int64_t position_steps() const;
  uint64_t samples_done() const { return sample_; }

 private:
  uint32_t rate_;
  int16_t amplitude_;
  int level_ = 0;
  uint64_t sample_ = 0;  // index of the sample being integrated
  int64_t pos_ = 0;      // current position, in units of 1 / R step
  int64_t acc_ = 0;      // integral of the level over the current sample so far, same units
};

// Removes the constant part of the signal (a one-pole high-pass near 20 Hz), so that a cone
// resting at +1 or -1 after the last flip fades to silence instead of holding the output off
// centre. Flip times are unchanged to well within a sample for tones of 100 Hz and above.
class DcBlocker {
 public:
  explicit DcBlocker(uint32_t sample_rate);
  void process(std::vector<int16_t>& samples, std::size_t from);

 private:
  double pole_;
  double last_in_ = 0;
  double last_out_ = 0;
};

}  // namespace vela::platform
