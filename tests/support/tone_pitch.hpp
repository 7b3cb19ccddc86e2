// Measures of a tone in sound, for the tests and benchmark of the time stretcher: its pitch
// from the power spectrum, and how far apart its energy lies in time.
#pragma once

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace vela::testing {

// The peak of the power spectrum of the whole sound (Hann window), placed between bins by a
// parabola through the log powers of the peak and its neighbours: the strongest frequency between
// `low_hz` and `high_hz`, in Hz; 0 for no sound.
inline double tone_pitch(const std::vector<float>& sound, uint32_t rate, double low_hz = 200,
                         double high_hz = 4000) {
  if (sound.size() < 16) return 0;
  size_t n = 1;
  while (n < 4 * sound.size()) n *= 2;  // zero-padded: finer bins before the parabola
  float* in = fftwf_alloc_real(n);
  fftwf_complex* spectrum = fftwf_alloc_complex(n / 2 + 1);
  const fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, spectrum, FFTW_ESTIMATE);
  std::fill(in, in + n, 0.0f);
  const double m = static_cast<double>(sound.size());
  for (size_t k = 0; k < sound.size(); ++k) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(k) / m);
    in[k] = static_cast<float>(sound[k] * w);
  }
  fftwf_execute(plan);
  const double bin_hz = static_cast<double>(rate) / static_cast<double>(n);
  const auto power = [&](size_t b) {
    return std::log(double{spectrum[b][0]} * spectrum[b][0] +
                    double{spectrum[b][1]} * spectrum[b][1] + 1e-30);
  };
  const size_t lo = std::max<size_t>(1, static_cast<size_t>(low_hz / bin_hz));
  const size_t hi = std::min(n / 2 - 1, static_cast<size_t>(high_hz / bin_hz));
  size_t best = lo;
  for (size_t b = lo; b <= hi; ++b) {
    if (power(b) > power(best)) best = b;
  }
  const double a = power(best - 1), b0 = power(best), c = power(best + 1);
  const double denom = a - 2 * b0 + c;
  const double shift = denom != 0 ? 0.5 * (a - c) / denom : 0;
  fftwf_destroy_plan(plan);
  fftwf_free(spectrum);
  fftwf_free(in);
  return (static_cast<double>(best) + shift) * bin_hz;
}

// The envelope of a tone at `hz`: the sound mixed down to 0 Hz and averaged over `window_s`,
// each value centred on its sample.
inline std::vector<double> tone_envelope(const std::vector<float>& sound, uint32_t rate, double hz,
                                         double window_s) {
  const size_t w = std::max<size_t>(1, static_cast<size_t>(window_s * rate));
  std::vector<double> env(sound.size(), 0.0), mre(sound.size()), mim(sound.size());
  double re = 0, im = 0;
  for (size_t k = 0; k < sound.size(); ++k) {
    const double ph = 2 * std::numbers::pi * hz * static_cast<double>(k) / rate;
    mre[k] = sound[k] * std::cos(ph);
    mim[k] = -sound[k] * std::sin(ph);
    re += mre[k];
    im += mim[k];
    if (k >= w) {
      re -= mre[k - w];
      im -= mim[k - w];
    }
    if (k >= w / 2) env[k - w / 2] = std::hypot(re, im) / static_cast<double>(w);
  }
  return env;
}

// The tone's power over time above the noise floor (the median power taken off, never below 0),
// from its envelope averaged over `window_s`.
inline std::vector<double> tone_power(const std::vector<float>& sound, uint32_t rate, double hz,
                                      double window_s) {
  std::vector<double> power = tone_envelope(sound, rate, hz, window_s);
  for (double& v : power) v *= v;
  if (power.empty()) return power;
  std::vector<double> sorted = power;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  const double floor = sorted[sorted.size() / 2];
  for (double& v : power) v = std::max(0.0, v - floor);
  return power;
}

// The centre of `power` between samples `from` and `to` (clamped to it), in samples; the middle
// of the stretch when it holds no power.
inline double power_centre(const std::vector<double>& power, size_t from, size_t to) {
  to = std::min(to, power.size());
  from = std::min(from, to);
  double mass = 0, moment = 0;
  for (size_t k = from; k < to; ++k) {
    mass += power[k];
    moment += power[k] * static_cast<double>(k);
  }
  return mass > 0 ? moment / mass : static_cast<double>(from + to) / 2;
}

// How far apart, in seconds, the tone's energy sits in the first and the second half of the
// sound: the distance between the centres of its power in each half, the noise floor (the
// median power) taken off first. Stretching a sound r times makes it r times larger, whatever
// the stretching does to the edges of each mark, as long as it keeps the marks' energies in
// proportion: a mark made weaker than the others moves the centre of its half.
inline double tone_spread_s(const std::vector<float>& sound, uint32_t rate, double hz,
                            double window_s) {
  const std::vector<double> power = tone_power(sound, rate, hz, window_s);
  const size_t half = power.size() / 2;
  return (power_centre(power, half, power.size()) - power_centre(power, 0, half)) / rate;
}

// Where each mark is heard, and how sharply it starts: for each stretch [from, to) of samples
// (each holding one mark and half the gaps around it), the centre of the tone's power and the
// time its envelope takes to rise from 20 % to 80 % of the stretch's peak, walking back from the
// peak, in samples.
struct MarkHeard {
  double centre = 0;
  double rise = 0;
};

inline std::vector<MarkHeard> marks_heard(const std::vector<float>& sound, uint32_t rate, double hz,
                                          double window_s,
                                          const std::vector<std::pair<size_t, size_t>>& stretches) {
  const std::vector<double> power = tone_power(sound, rate, hz, window_s);
  std::vector<MarkHeard> heard;
  for (auto [from, to] : stretches) {
    to = std::min(to, power.size());
    from = std::min(from, to);
    MarkHeard m;
    m.centre = power_centre(power, from, to);
    size_t peak = from;
    for (size_t k = from; k < to; ++k) {
      if (power[k] > power[peak]) peak = k;
    }
    // Power thresholds for 20 % and 80 % of the peak amplitude.
    const double high = power[peak] * 0.64, low = power[peak] * 0.04;
    size_t k = peak;
    while (k > from && power[k] > high) --k;
    const size_t at_high = k;
    while (k > from && power[k] > low) --k;
    m.rise = static_cast<double>(at_high - k);
    heard.push_back(m);
  }
  return heard;
}

// How many times farther apart the marks' centres are in `out` than in `in` (the same marks, in
// the same order): the slope of the least-squares line through them.
inline double centres_slope(const std::vector<MarkHeard>& in, const std::vector<MarkHeard>& out) {
  const size_t count = std::min(in.size(), out.size());
  const double n = static_cast<double>(count);
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < count; ++i) {
    sx += in[i].centre;
    sy += out[i].centre;
    sxx += in[i].centre * in[i].centre;
    sxy += in[i].centre * out[i].centre;
  }
  const double d = n * sxx - sx * sx;
  return d != 0 ? (n * sxy - sx * sy) / d : 0;
}

}  // namespace vela::testing
