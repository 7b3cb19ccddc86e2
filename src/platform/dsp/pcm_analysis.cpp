// Recovery of flip times from box-filtered square-wave samples.
#include "platform/dsp/pcm_analysis.hpp"

namespace vela::platform {

std::vector<double> flip_times(const std::vector<int16_t>& samples, int16_t amplitude) {
  std::vector<double> times;
  const double a = amplitude;
  int settled = 0;  // the level before the sample under study: -1, 0 (rest) or +1
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const double v = samples[k] / a;
    const double kk = static_cast<double>(k);
    if (settled == 0) {
      if (samples[k] == 0) continue;
      // From rest the first flip goes to +1: v = 1 - f.
      times.push_back(kk + 1.0 - v);
      settled = 1;
      continue;
    }
    const int other = -settled;
    if (samples[k] == other * amplitude) {
      times.push_back(kk);
      settled = other;
    } else if (samples[k] != settled * amplitude) {
      // The level is `settled` for a share f of the sample, then `other`: v = settled * (2f - 1).
      const double f = (v * settled + 1.0) / 2.0;
      times.push_back(kk + f);
      settled = other;
    }
  }
  return times;
}

}  // namespace vela::platform
