// A whole sound resampled in one go with libsoxr, at the quality the speaker's own resampling
// uses.
#include "platform/dsp/sound_at_rate.hpp"

#include <soxr.h>

#include <cmath>

namespace vela::platform {

std::vector<float> sound_at_rate(std::span<const float> sound, uint32_t from_rate,
                                 uint32_t to_rate) {
  if (from_rate == to_rate || sound.empty()) return {sound.begin(), sound.end()};
  const auto length = static_cast<size_t>(
      std::llround(static_cast<double>(sound.size()) * to_rate / static_cast<double>(from_rate)));
  // Should the filter leave the last few samples out, silence stands for them.
  std::vector<float> out(length, 0.0f);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
  size_t made = 0;
  const soxr_error_t error =
      soxr_oneshot(from_rate, to_rate, 1, sound.data(), sound.size(), nullptr, out.data(),
                   out.size(), &made, &io, &quality, nullptr);
  if (error != nullptr) return {};
  return out;
}

}  // namespace vela::platform
