// The sound side of a ping's picture: spectrogram around the tone (FFTW), tone search and
// envelope after mixing down to 0 Hz.
#include "app/ping_signal.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <numbers>

namespace vela::app {

namespace {

// A column of a long sound holds the highest power of at most this many windows.
constexpr int kMostFramesPerColumn = 8;

size_t next_power_of_two(size_t n) {
  size_t p = 1;
  while (p < n) p *= 2;
  return p;
}

// FFTW's planner is shared by the whole process and is not thread-safe; running a plan is.
std::mutex& planner_mutex() {
  static std::mutex m;
  return m;
}

// A real FFT of `n` points with its own buffers; frames are loaded Hann-weighted and
// zero-padded.
class RealFft {
 public:
  explicit RealFft(size_t n)
      : n_(n), in_(fftwf_alloc_real(n)), out_(fftwf_alloc_complex(n / 2 + 1)) {
    std::lock_guard lock(planner_mutex());
    plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in_, out_, FFTW_ESTIMATE);
  }
  ~RealFft() {
    {
      std::lock_guard lock(planner_mutex());
      fftwf_destroy_plan(plan_);
    }
    fftwf_free(in_);
    fftwf_free(out_);
  }
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  size_t size() const { return n_; }
  // The sound around sample `centre`, weighted by `window` (the window's middle on `centre`),
  // transformed; samples outside the sound count as silence.
  void transform(std::span<const float> samples, const std::vector<float>& window,
                 ptrdiff_t centre) {
    std::fill(in_, in_ + n_, 0.0f);
    const auto len = static_cast<ptrdiff_t>(window.size());
    const ptrdiff_t first = centre - len / 2;
    const auto size = static_cast<ptrdiff_t>(samples.size());
    for (ptrdiff_t j = std::max<ptrdiff_t>(0, -first); j < len && first + j < size; ++j) {
      const float v = samples[static_cast<size_t>(first + j)];
      in_[j] = std::isfinite(v) ? v * window[static_cast<size_t>(j)] : 0.0f;
    }
    fftwf_execute(plan_);
  }
  float power(size_t k) const { return out_[k][0] * out_[k][0] + out_[k][1] * out_[k][1]; }

 private:
  size_t n_;
  float* in_;
  fftwf_complex* out_;
  fftwf_plan plan_;
};

std::vector<float> hann(size_t n) {
  std::vector<float> w(n);
  for (size_t i = 0; i < n; ++i) {
    w[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) /
                             static_cast<double>(n)));
  }
  return w;
}

// A running mean of `len` samples centred on each sample, in place; the ends average over the
// part of the window inside the sound, counted as `len` (they fade out, as the sound does).
void running_mean(std::vector<double>& v, size_t len) {
  std::vector<double> sums(v.size() + 1, 0.0);
  for (size_t i = 0; i < v.size(); ++i) sums[i + 1] = sums[i] + v[i];
  const size_t before = len / 2, after = len - before;
  for (size_t i = 0; i < v.size(); ++i) {
    const size_t a = i >= before ? i - before : 0;
    const size_t b = std::min(v.size(), i + after);
    v[i] = (sums[b] - sums[a]) / static_cast<double>(len);
  }
}

}  // namespace

Spectrogram spectrogram(std::span<const float> samples, uint32_t rate, double tone_hz,
                        double half_band_hz, double dot_s, int columns) {
  Spectrogram s;
  if (samples.empty() || rate == 0 || columns <= 0) return s;
  // One dot per window, at least 16 samples; the FFT zero-pads to at most 16 Hz per bin so that
  // the band has enough rows to show the tone's width.
  const auto window_len = std::clamp<size_t>(static_cast<size_t>(std::lround(dot_s * rate)), 16,
                                             std::max<size_t>(16, rate / 5));
  RealFft fft(next_power_of_two(std::max<size_t>(window_len, rate / 16)));
  const double bin_hz = static_cast<double>(rate) / static_cast<double>(fft.size());
  const auto top_bin = static_cast<long>(fft.size() / 2);
  const long k_low =
      std::clamp<long>(std::lround(std::ceil((tone_hz - half_band_hz) / bin_hz)), 0, top_bin);
  const long k_high =
      std::clamp<long>(std::lround(std::floor((tone_hz + half_band_hz) / bin_hz)), k_low, top_bin);
  const std::vector<float> window = hann(window_len);

  s.columns = columns;
  s.rows = static_cast<int>(k_high - k_low + 1);
  s.low_hz = static_cast<double>(k_low) * bin_hz;
  s.high_hz = static_cast<double>(k_high) * bin_hz;
  s.db.resize(static_cast<size_t>(s.rows) * columns);
  const double span = static_cast<double>(samples.size()) / columns;
  const int frames = std::clamp(static_cast<int>(std::ceil(span / static_cast<double>(window_len))),
                                1, kMostFramesPerColumn);
  for (int c = 0; c < columns; ++c) {
    for (int f = 0; f < frames; ++f) {
      const auto centre = static_cast<ptrdiff_t>((c + (f + 0.5) / frames) * span);
      fft.transform(samples, window, centre);
      for (int r = 0; r < s.rows; ++r) {
        const float db = 10.0f * std::log10(fft.power(static_cast<size_t>(k_low + r)) + 1e-20f);
        float& cell = s.db[static_cast<size_t>(r) * columns + c];
        cell = f == 0 ? db : std::max(cell, db);
      }
    }
  }
  return s;
}

double strongest_tone(std::span<const float> samples, uint32_t rate) {
  if (samples.empty() || rate == 0) return 0;
  // Frames of about 1/8 s (8 Hz bins), at most 64 of them spread over the sound.
  RealFft fft(next_power_of_two(rate / 8));
  const std::vector<float> window = hann(std::min(fft.size(), samples.size()));
  const size_t frames = std::clamp<size_t>(samples.size() / fft.size(), 1, 64);
  std::vector<double> sum(fft.size() / 2 + 1, 0.0);
  for (size_t f = 0; f < frames; ++f) {
    const auto centre =
        static_cast<ptrdiff_t>((static_cast<double>(f) + 0.5) *
                               static_cast<double>(samples.size()) / static_cast<double>(frames));
    fft.transform(samples, window, centre);
    for (size_t k = 0; k < sum.size(); ++k) sum[k] += fft.power(k);
  }
  const double bin_hz = static_cast<double>(rate) / static_cast<double>(fft.size());
  const auto low = static_cast<size_t>(std::ceil(200.0 / bin_hz));
  const size_t high = std::min(sum.size() - 2, static_cast<size_t>(4000.0 / bin_hz));
  if (low >= high) return 0;
  const size_t k = static_cast<size_t>(std::max_element(sum.begin() + low, sum.begin() + high + 1) -
                                       sum.begin());
  if (sum[k] <= 0) return 0;
  // The peak between bins, from the parabola through the three bins around it (in dB).
  const double a = std::log(sum[k - 1] + 1e-30), b = std::log(sum[k]),
               c = std::log(sum[k + 1] + 1e-30);
  const double denominator = a - 2 * b + c;
  const double shift = denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0;
  return (static_cast<double>(k) + shift) * bin_hz;
}

Envelope tone_envelope(std::span<const float> samples, uint32_t rate, double tone_hz,
                       double dot_s) {
  Envelope e;
  if (samples.empty() || rate == 0) return e;
  const auto half_dot = std::max<size_t>(1, static_cast<size_t>(std::lround(dot_s * rate / 2)));
  e.step = std::max<size_t>(1, half_dot / 8);
  const size_t blocks = (samples.size() + e.step - 1) / e.step;
  std::vector<double> in_phase(blocks, 0.0), quadrature(blocks, 0.0);
  const double w = 2.0 * std::numbers::pi * tone_hz / rate;
  for (size_t n = 0; n < samples.size(); ++n) {
    if (!std::isfinite(samples[n])) continue;
    const double phase = w * static_cast<double>(n);
    in_phase[n / e.step] += samples[n] * std::cos(phase);
    quadrature[n / e.step] -= samples[n] * std::sin(phase);
  }
  const auto len = std::max<size_t>(1, (half_dot + e.step / 2) / e.step);
  for (auto* v : {&in_phase, &quadrature}) {
    for (double& x : *v) x /= static_cast<double>(e.step);
    running_mean(*v, len);
    running_mean(*v, len);
  }
  // A tone of amplitude A mixes down to A / 2.
  e.amplitude.resize(blocks);
  for (size_t i = 0; i < blocks; ++i) {
    e.amplitude[i] = static_cast<float>(2.0 * std::hypot(in_phase[i], quadrature[i]));
  }
  return e;
}

}  // namespace vela::app
