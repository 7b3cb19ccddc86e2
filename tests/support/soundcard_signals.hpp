// Test signals for the sound-card receive path: a keyed tone in white noise at a chosen
// signal-to-noise ratio, with its true zero crossings, and a helper that runs the comparator.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "morse/morse_marks.hpp"
#include "platform/dsp/comparator.hpp"
#include "platform/types.hpp"

namespace vela::testing {

struct KeyedTone {
  uint32_t rate = 48000;
  double tone_hz = 1000.0;
  double amplitude = 0.5;
  // Tone power over the power of the white noise across the whole band (0 to rate / 2);
  // infinite: no noise.
  double snr_db = INFINITY;
  uint32_t seed = 1;
  double phase = 0.3;  // of the keyed oscillator at time 0, which runs on through the spaces
  // Raised-cosine rise at the start of each mark and fall before its end; 0: hard keying.
  double edge_s = 0;
  // With a bandwidth, snr_db counts only the noise within it (2500 Hz, as weak-signal
  // programs give it) rather than the whole band.
  double snr_band_hz = 0;
  // Meteor-like envelope of the tone from `ping_s` on: a rise of `rise_s`, then an exponential
  // decay of time constant `decay_s` (0: none), with a flutter of `flutter_depth` at
  // `flutter_hz`. Peak amplitude is `amplitude`.
  double ping_s = 0, rise_s = 0, decay_s = 0, flutter_hz = 0, flutter_depth = 0;
};

// The envelope's value at time t (1 without a decay).
inline double meteor_envelope(const KeyedTone& k, double t) {
  if (k.decay_s <= 0) return 1.0;
  const double u = t - k.ping_s;
  if (u < 0) return 0.0;
  double e = u < k.rise_s ? u / k.rise_s : std::exp(-(u - k.rise_s) / k.decay_s);
  if (k.flutter_depth > 0) {
    e *= 1.0 - k.flutter_depth * (0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * k.flutter_hz * u));
  }
  return e;
}

struct Rendered {
  std::vector<float> samples;       // sample n is heard at n / rate seconds
  std::vector<double> crossings_s;  // true zero crossings of the tone, inside the marks
};

inline double to_s(platform::Nanos t) {
  return std::chrono::duration<double>(t).count();
}

// The tone keyed by `marks` (hard edges), plus noise, `total` long.
inline Rendered render_keyed(const KeyedTone& k, const std::vector<platform::Mark>& marks,
                             platform::Nanos total) {
  Rendered r;
  const auto n = static_cast<size_t>(to_s(total) * k.rate);
  r.samples.assign(n, 0.0f);
  const double w = 2.0 * std::numbers::pi * k.tone_hz;
  for (const auto& m : marks) {
    const double a = to_s(m.start), b = to_s(m.end);
    for (auto i = static_cast<size_t>(std::ceil(a * k.rate)); i < n; ++i) {
      const double t = static_cast<double>(i) / k.rate;
      if (t >= b) break;
      double shape = 1.0;
      if (k.edge_s > 0) {
        const double u = std::min({1.0, (t - a) / k.edge_s, (b - t) / k.edge_s});
        shape = 0.5 - 0.5 * std::cos(std::numbers::pi * u);
      }
      r.samples[i] = static_cast<float>(shape * meteor_envelope(k, t) * k.amplitude *
                                        std::sin(w * t + k.phase));
    }
    // Crossings: w t + phase = q pi.
    for (auto q = static_cast<int64_t>(std::ceil((w * a + k.phase) / std::numbers::pi));; ++q) {
      const double t = (static_cast<double>(q) * std::numbers::pi - k.phase) / w;
      if (t >= b) break;
      if (t > a) r.crossings_s.push_back(t);
    }
  }
  if (std::isfinite(k.snr_db)) {
    double sigma = k.amplitude / std::sqrt(2.0) / std::pow(10.0, k.snr_db / 20.0);
    if (k.snr_band_hz > 0) sigma *= std::sqrt(k.rate / 2.0 / k.snr_band_hz);
    std::mt19937 gen(k.seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (float& s : r.samples) s = static_cast<float>(s + noise(gen));
  }
  return r;
}

// White noise alone.
inline std::vector<float> white_noise(uint32_t rate, double rms, platform::Nanos total,
                                      uint32_t seed) {
  std::vector<float> s(static_cast<size_t>(to_s(total) * rate));
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, rms);
  for (float& v : s) v = static_cast<float>(noise(gen));
  return s;
}

// Runs the samples through a comparator in blocks, sample 0 at time 0, and returns the changes.
inline std::vector<platform::Nanos> compare(platform::Comparator& c,
                                            const std::vector<float>& samples, size_t block = 256) {
  std::vector<platform::Nanos> changes;
  for (size_t i = 0; i < samples.size(); i += block) {
    const size_t len = std::min(block, samples.size() - i);
    const platform::Nanos t{std::llround(static_cast<double>(i) * 1e9 / c.sample_rate())};
    c.process({samples.data() + i, len}, t, changes);
  }
  return changes;
}

// Distance in seconds from `s` to the nearest of the sorted true crossings (1 s when none).
inline double to_nearest_crossing(const std::vector<double>& crossings_s, double s) {
  const auto it = std::lower_bound(crossings_s.begin(), crossings_s.end(), s);
  double e = 1.0;
  if (it != crossings_s.end()) e = std::min(e, *it - s);
  if (it != crossings_s.begin()) e = std::min(e, s - *(it - 1));
  return e;
}

}  // namespace vela::testing
