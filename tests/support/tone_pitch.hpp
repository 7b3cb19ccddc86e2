// Measures of a tone in sound, for the tests and benchmark of the time stretcher: its pitch
// from the power spectrum, and how far apart its energy lies in time.
#pragma once

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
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

// How far apart, in seconds, the tone's energy sits in the first and the second half of the
// sound: the distance between the centres of its power in each half, the noise floor (the
// median power) taken off first. Stretching a sound r times makes it r times larger, whatever
// the stretching does to the edges of each mark.
inline double tone_spread_s(const std::vector<float>& sound, uint32_t rate, double hz,
                            double window_s) {
  std::vector<double> power = tone_envelope(sound, rate, hz, window_s);
  for (double& v : power) v *= v;
  std::vector<double> sorted = power;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  const double floor = sorted[sorted.size() / 2];
  const auto centre = [&](size_t from, size_t to) {
    double mass = 0, moment = 0;
    for (size_t k = from; k < to; ++k) {
      const double v = std::max(0.0, power[k] - floor);
      mass += v;
      moment += v * static_cast<double>(k);
    }
    return mass > 0 ? moment / mass : static_cast<double>(from + to) / 2;
  };
  const size_t half = power.size() / 2;
  return (centre(half, power.size()) - centre(0, half)) / rate;
}

}  // namespace vela::testing
