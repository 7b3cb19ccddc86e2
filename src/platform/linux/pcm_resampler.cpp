// The speaker's resampler: libsoxr when the rates differ, a plain conversion to 16 bits when they
// agree.
#include "platform/linux/pcm_resampler.hpp"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace vela::platform::linux_dev {

PcmResampler::PcmResampler(uint32_t to_rate, int16_t amplitude)
    : to_rate_(to_rate), amplitude_(amplitude) {}

PcmResampler::~PcmResampler() {
  if (soxr_ != nullptr) soxr_delete(soxr_);
}

void PcmResampler::append(std::span<const float> in, std::vector<int16_t>& out) {
  for (float v : in) {
    const float s = std::clamp(v * amplitude_, -32767.0f, 32767.0f);
    out.push_back(static_cast<int16_t>(std::lrint(s)));
  }
}

void PcmResampler::convert(std::span<const float> in, uint32_t from_rate,
                           std::vector<int16_t>& out) {
  if (from_rate != from_rate_) {
    flush(out);
    from_rate_ = from_rate;
    if (from_rate != to_rate_) {
      const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
      // Medium quality is 16-bit precision, all that 16-bit samples can carry. Small transforms
      // keep what the resampler holds back to about one block of 20 ms: with its default sizes
      // it gives its output in bursts a tenth of a second apart.
      const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
      soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
      runtime.log2_min_dft_size = 8;
      runtime.log2_large_dft_size = 8;
      soxr_error_t error = nullptr;
      soxr_ = soxr_create(from_rate, to_rate_, 1, &error, &io, &quality, &runtime);
      // Without a resampler (out of memory) the sound is dropped rather than played at the
      // wrong pitch; the playback still runs at its pace.
    }
  }
  if (from_rate_ == to_rate_) {
    append(in, out);
    return;
  }
  if (soxr_ == nullptr) return;
  buffer_.resize(in.size() * to_rate_ / from_rate_ + 64);
  size_t used = 0;
  do {
    size_t taken = 0, made = 0;
    if (soxr_process(soxr_, in.data() + used, in.size() - used, &taken, buffer_.data(),
                     buffer_.size(), &made) != nullptr) {
      return;
    }
    used += taken;
    append(std::span<const float>(buffer_).first(made), out);
    if (taken == 0 && made == 0) break;
  } while (used < in.size());
}

void PcmResampler::flush(std::vector<int16_t>& out) {
  if (soxr_ != nullptr) {
    buffer_.resize(4096);
    for (;;) {
      size_t made = 0;
      if (soxr_process(soxr_, nullptr, 0, nullptr, buffer_.data(), buffer_.size(), &made) !=
              nullptr ||
          made == 0) {
        break;
      }
      append(std::span<const float>(buffer_).first(made), out);
    }
    soxr_delete(soxr_);
    soxr_ = nullptr;
  }
  from_rate_ = 0;
}

}  // namespace vela::platform::linux_dev
