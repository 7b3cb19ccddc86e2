// The square-wave renderer: integer sample timing and box-filtered samples, and the DC blocker
// applied before the samples reach the sound device.
#include "platform/dsp/square_wave.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/types.hpp"

namespace vela::platform {

namespace {
constexpr int64_t kStepsPerSecond = kTimerStepsPerSecond;
}

SquareWaveRenderer::SquareWaveRenderer(uint32_t sample_rate, int16_t amplitude)
    : rate_(sample_rate), amplitude_(amplitude) {}

int64_t SquareWaveRenderer::position_steps() const {
  return pos_ / rate_;
}

void SquareWaveRenderer::advance_to(int64_t step, std::vector<int16_t>& out) {
  const int64_t target = step * static_cast<int64_t>(rate_);
  if (target <= pos_) return;
  int64_t sample_end = static_cast<int64_t>(sample_ + 1) * kStepsPerSecond;
  while (target >= sample_end) {
    acc_ += level_ * (sample_end - pos_);
    // acc_ / S is the mean level over the sample, in [-1, 1]; round to the nearest value.
    const int64_t scaled = acc_ * amplitude_;
    const int64_t half = kStepsPerSecond / 2;
    const int64_t value =
        scaled >= 0 ? (scaled + half) / kStepsPerSecond : -((-scaled + half) / kStepsPerSecond);
    out.push_back(static_cast<int16_t>(value));
    acc_ = 0;
    pos_ = sample_end;
    ++sample_;
    sample_end += kStepsPerSecond;
  }
  acc_ += level_ * (target - pos_);
  pos_ = target;
}

DcBlocker::DcBlocker(uint32_t sample_rate)
    : pole_(1.0 - 2.0 * std::numbers::pi * 20.0 / static_cast<double>(sample_rate)) {}

void DcBlocker::process(std::vector<int16_t>& samples, std::size_t from) {
  for (std::size_t i = from; i < samples.size(); ++i) {
    const double in = samples[i];
    const double out = in - last_in_ + pole_ * last_out_;
    last_in_ = in;
    last_out_ = out;
    samples[i] = static_cast<int16_t>(std::clamp(std::lround(out), -32767L, 32767L));
  }
}

}  // namespace vela::platform
