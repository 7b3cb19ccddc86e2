// Fuzz target: audio samples through the software comparator. Any samples (silence, clipping,
// NaN from a damaged float file) give changes in increasing order, and how the audio is cut into
// blocks changes them by no more than the rounding of each block's time to the nanosecond.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dsp/comparator.hpp"

namespace {

using vela::platform::Comparator;
using vela::platform::Nanos;

constexpr uint32_t kRates[] = {8000, 11025, 44100, 48000, 96000};

std::vector<Nanos> run(uint32_t rate, const std::vector<float>& samples,
                       const std::vector<uint8_t>& cuts) {
  Comparator comparator(rate);
  std::vector<Nanos> changes;
  const double ns_per_sample = 1e9 / rate;
  size_t at = 0;
  for (size_t i = 0; at < samples.size(); ++i) {
    const size_t n = cuts.empty() ? samples.size() : 1 + cuts[i % cuts.size()] * 37u;
    const size_t take = std::min(n, samples.size() - at);
    const Nanos first{static_cast<int64_t>(std::llround(static_cast<double>(at) * ns_per_sample))};
    comparator.process(std::span<const float>(samples.data() + at, take), first, changes);
    at += take;
  }
  return changes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint32_t rate = in.PickValueInArray(kRates);
  const bool raw_floats = in.ConsumeBool();  // any bit pattern, NaN and infinities included
  const float gain = static_cast<float>(in.ConsumeIntegralInRange(1, 1000)) / 100.0f;
  const std::vector<uint8_t> cuts = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 6));
  const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();

  // Short inputs are stretched by repetition so that the warm-up passes and tones form.
  std::vector<float> samples;
  if (!bytes.empty()) {
    const size_t wanted = std::max<size_t>(bytes.size() / 2, rate / 2);
    samples.reserve(wanted);
    for (size_t i = 0; samples.size() < wanted; ++i) {
      if (raw_floats && bytes.size() >= 4) {
        float f;
        const size_t at = (i * 4) % (bytes.size() - 3);
        std::memcpy(&f, bytes.data() + at, 4);
        samples.push_back(f);
      } else {
        const size_t at = (i * 2) % bytes.size();
        const auto v = static_cast<int16_t>(bytes[at] | (bytes[(at + 1) % bytes.size()] << 8));
        samples.push_back(gain * static_cast<float>(v) / 32768.0f);
      }
    }
  }

  const std::vector<Nanos> whole = run(rate, samples, {});
  for (size_t i = 1; i < whole.size(); ++i) {
    if (!(whole[i] > whole[i - 1])) std::abort();
  }
  if (cuts.empty()) return 0;
  // Each block's first-sample time is rounded to the nanosecond (at 11025 Hz a sample is not a
  // whole number of them), so a change may move by that rounding, never more.
  const std::vector<Nanos> split = run(rate, samples, cuts);
  if (split.size() != whole.size()) std::abort();
  for (size_t i = 0; i < whole.size(); ++i) {
    if (std::abs((split[i] - whole[i]).count()) > 2) std::abort();
  }
  return 0;
}
