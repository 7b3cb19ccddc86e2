// Sound at any rate made into the speaker's 16-bit samples at the card's rate, with libsoxr, as
// one continuous stream across blocks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct soxr;

namespace vela::platform::linux_dev {

class PcmResampler {
 public:
  // Samples of full scale (1.0) come out at `amplitude`; louder ones are clipped.
  PcmResampler(uint32_t to_rate, int16_t amplitude);
  ~PcmResampler();
  PcmResampler(const PcmResampler&) = delete;
  PcmResampler& operator=(const PcmResampler&) = delete;

  // Appends to `out` the samples of `in` (at `from_rate`) that are ready. A rate other than
  // the last one's starts a new stream after flushing the old one.
  void convert(std::span<const float> in, uint32_t from_rate, std::vector<int16_t>& out);
  // Ends the stream: appends what the resampler still holds.
  void flush(std::vector<int16_t>& out);

 private:
  void append(std::span<const float> in, std::vector<int16_t>& out);

  uint32_t to_rate_;
  float amplitude_;
  uint32_t from_rate_ = 0;  // 0: no stream open
  soxr* soxr_ = nullptr;    // null for a stream already at the card's rate
  std::vector<float> buffer_;
};

}  // namespace vela::platform::linux_dev
