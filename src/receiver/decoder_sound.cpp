// Pitch and complex baseband of a burst by one FFT of the whole burst (FFTW), and the search for
// tone bursts in a recording by short spectra against each frequency's noise floor.
#include "receiver/decoder_sound.hpp"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>
#include <numbers>

namespace vela::decoder {

namespace {

constexpr double kLowestTone = 300.0;
constexpr double kHighestTone = 3000.0;
// The baseband keeps this much around the tone: enough for the sidebands of the fastest keying.
constexpr double kBasebandRate = 8000.0;

// FFTW's planner is not thread-safe; its plans are, once made.
std::mutex& planner() {
  static std::mutex m;
  return m;
}

// The smallest 2^a 3^b 5^c at least n (with a >= 1): sizes FFTW transforms quickly.
size_t fft_size(size_t n) {
  n = std::max<size_t>(n, 2);
  size_t best = std::bit_ceil(n);
  for (size_t p5 = 1; p5 < best; p5 *= 5) {
    for (size_t p3 = p5; p3 < best; p3 *= 3) {
      size_t v = p3 * 2;
      while (v < n) v *= 2;
      best = std::min(best, v);
    }
  }
  return best;
}

struct FloatBuffer {
  float* p;
  explicit FloatBuffer(size_t n) : p(fftwf_alloc_real(n)) {}
  ~FloatBuffer() { fftwf_free(p); }
  FloatBuffer(const FloatBuffer&) = delete;
  FloatBuffer& operator=(const FloatBuffer&) = delete;
};

struct ComplexBuffer {
  fftwf_complex* p;
  explicit ComplexBuffer(size_t n) : p(fftwf_alloc_complex(n)) {}
  ~ComplexBuffer() { fftwf_free(p); }
  ComplexBuffer(const ComplexBuffer&) = delete;
  ComplexBuffer& operator=(const ComplexBuffer&) = delete;
};

struct Plan {
  fftwf_plan p = nullptr;
  explicit Plan(fftwf_plan plan) : p(plan) {}
  ~Plan() {
    std::lock_guard lock(planner());
    if (p) fftwf_destroy_plan(p);
  }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
};

double power(const fftwf_complex& c) {
  return static_cast<double>(c[0]) * c[0] + static_cast<double>(c[1]) * c[1];
}

}  // namespace

Baseband to_baseband(std::span<const float> samples, uint32_t rate) {
  Baseband out;
  if (samples.empty() || rate == 0) return out;
  const size_t n = fft_size(samples.size());
  FloatBuffer in(n);
  ComplexBuffer bins_out(n / 2 + 1);
  std::copy(samples.begin(), samples.end(), in.p);
  std::fill(in.p + samples.size(), in.p + n, 0.0f);
  {
    std::unique_lock lock(planner());
    Plan plan(fftwf_plan_dft_r2c_1d(static_cast<int>(n), in.p, bins_out.p, FFTW_ESTIMATE));
    lock.unlock();
    fftwf_execute(plan.p);
  }
  // Pitch: the centroid of the strongest 20 Hz of the band. The keyed tone's spectrum is
  // symmetric about its carrier, so the centroid finds the carrier between the bins.
  const double bin_hz = static_cast<double>(rate) / static_cast<double>(n);
  const auto half = static_cast<long>(n / 2);
  const long lo = std::max<long>(1, std::lround(std::ceil(kLowestTone / bin_hz)));
  const long hi = std::min<long>(half - 1, std::lround(std::floor(kHighestTone / bin_hz)));
  if (hi <= lo) return out;
  const long w = std::max<long>(1, std::lround(10.0 / bin_hz));
  const auto p = [&](long k) {
    return k < 1 || k >= half ? 0.0 : power(bins_out.p[static_cast<size_t>(k)]);
  };
  double sum = 0;
  for (long k = lo - w; k <= lo + w; ++k) sum += p(k);
  double best = sum;
  long peak = lo;
  for (long k = lo + 1; k <= hi; ++k) {
    sum += p(k + w) - p(k - w - 1);
    if (sum > best) {
      best = sum;
      peak = k;
    }
  }
  double moment = 0, mass = 0;
  for (long k = peak - w; k <= peak + w; ++k) {
    moment += p(k) * static_cast<double>(k);
    mass += p(k);
  }
  const double centre = mass > 0 ? moment / mass : static_cast<double>(peak);
  out.tone_hz = centre * bin_hz;

  // Baseband: the bins around the tone, moved down to 0 Hz, back to time at a reduced rate.
  const size_t m = fft_size(static_cast<size_t>(std::ceil(
      static_cast<double>(n) * std::min(kBasebandRate, static_cast<double>(rate)) / rate)));
  const long k0 = std::lround(centre);
  ComplexBuffer band(m);
  const auto mm = static_cast<long>(m);
  const float scale = 1.0f / static_cast<float>(n);
  for (long j = -mm / 2; j < mm / 2; ++j) {
    const long src = k0 + j;
    fftwf_complex& dst = band.p[static_cast<size_t>((j + mm) % mm)];
    if (src >= 1 && src <= half) {
      dst[0] = bins_out.p[static_cast<size_t>(src)][0] * scale;
      dst[1] = bins_out.p[static_cast<size_t>(src)][1] * scale;
    } else {
      dst[0] = dst[1] = 0.0f;
    }
  }
  {
    std::unique_lock lock(planner());
    Plan plan(fftwf_plan_dft_1d(static_cast<int>(m), band.p, band.p, FFTW_BACKWARD, FFTW_ESTIMATE));
    lock.unlock();
    fftwf_execute(plan.p);
  }
  out.rate = static_cast<double>(rate) * static_cast<double>(m) / static_cast<double>(n);
  // Only the part that covers the input.
  const auto used = std::min<size_t>(
      m, static_cast<size_t>(std::ceil(static_cast<double>(samples.size()) * out.rate / rate)));
  out.z.resize(used);
  for (size_t i = 0; i < used; ++i) out.z[i] = {band.p[i][0], band.p[i][1]};
  return out;
}

std::vector<KeyingLine> keying_lines(const std::vector<float>& envelope, size_t begin, size_t end,
                                     size_t step, double min_dot, double max_dot, size_t count) {
  std::vector<KeyingLine> out;
  end = std::min(end, envelope.size());
  if (end < begin + 4 * step + 16 || min_dot >= max_dot) return out;
  // The size of the change over `step` samples either side: a pulse at every edge of a mark.
  const size_t len = end - begin;
  const size_t n = fft_size(2 * len);
  FloatBuffer in(n);
  ComplexBuffer bins(n / 2 + 1);
  std::fill(in.p, in.p + n, 0.0f);
  double mean = 0;
  for (size_t m = begin + step; m + step < end; ++m) {
    in.p[m - begin] = std::abs(envelope[m + step] - envelope[m - step]);
    mean += in.p[m - begin];
  }
  mean /= static_cast<double>(len - 2 * step);
  for (size_t m = begin + step; m + step < end; ++m) in.p[m - begin] -= static_cast<float>(mean);
  {
    std::unique_lock lock(planner());
    Plan plan(fftwf_plan_dft_r2c_1d(static_cast<int>(n), in.p, bins.p, FFTW_ESTIMATE));
    lock.unlock();
    fftwf_execute(plan.p);
  }
  const double nd = static_cast<double>(n);
  const auto lo = static_cast<size_t>(std::max(2.0, std::floor(nd / max_dot)));
  const auto hi = std::min(n / 2 - 2, static_cast<size_t>(std::ceil(nd / min_dot)));
  if (hi < lo + 4) return out;
  std::vector<double> spectrum(hi + 2);
  for (size_t k = lo - 1; k <= hi + 1; ++k) spectrum[k] = power(bins.p[k]);
  // The floor: the median of the band, which a few lines hardly move.
  std::vector<double> band(spectrum.begin() + static_cast<std::ptrdiff_t>(lo),
                           spectrum.begin() + static_cast<std::ptrdiff_t>(hi + 1));
  const auto mid = band.begin() + static_cast<std::ptrdiff_t>(band.size() / 2);
  std::nth_element(band.begin(), mid, band.end());
  const double floor = *mid;
  if (!(floor > 0)) return out;
  for (size_t k = lo; k <= hi; ++k) {
    const double a = spectrum[k - 1], b = spectrum[k], c = spectrum[k + 1];
    if (b < a || b <= c) continue;
    // The peak between the bins, from the parabola through the three.
    const double curve = a - 2 * b + c;
    const double shift = curve < 0 ? std::clamp(0.5 * (a - c) / curve, -0.5, 0.5) : 0.0;
    out.push_back({nd / (static_cast<double>(k) + shift), b / floor});
  }
  std::sort(out.begin(), out.end(),
            [](const KeyingLine& x, const KeyingLine& y) { return x.strength > y.strength; });
  if (out.size() > count) out.resize(count);
  return out;
}

}  // namespace vela::decoder

namespace vela {

namespace {

// Bursts from the frames that hold a tone (tone_bin[frame] >= 0: its bin), frames `hop` samples
// apart and `f` long, of a recording of `samples` at `rate`.
std::vector<BurstSpan> group_bursts(const std::vector<int>& tone_bin, size_t hop, size_t f,
                                    uint32_t rate, size_t samples) {
  std::vector<BurstSpan> out;
  const size_t frames = tone_bin.size();
  // Frames with a tone closer than a quarter of a second are one burst (the word gaps of slow
  // sending stay inside); a burst needs a few frames on one pitch, which noise seldom gives.
  const auto merge = static_cast<size_t>(0.25 * rate / static_cast<double>(hop));
  const auto pad = static_cast<size_t>(0.15 * rate);
  size_t fr = 0;
  int last_pitch = -1;  // of the last burst, and its last frame with a tone
  size_t last_end = 0;
  while (fr < frames) {
    if (tone_bin[fr] < 0) {
      ++fr;
      continue;
    }
    const size_t first = fr;
    size_t last = fr;
    std::vector<int> found;
    for (; fr < frames && fr <= last + merge; ++fr) {
      if (tone_bin[fr] < 0) continue;
      last = fr;
      found.push_back(tone_bin[fr]);
    }
    std::vector<int> sorted = found;
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const int median = sorted[sorted.size() / 2];
    const auto on_pitch = static_cast<size_t>(std::count_if(
        found.begin(), found.end(), [&](int b) { return std::abs(b - median) <= 2; }));
    const size_t b = std::min(samples, last * hop + f + pad);
    if (on_pitch < 4 || 2 * on_pitch < found.size()) {
      // Too few frames to stand alone, but on the pitch of the burst just before and soon after
      // it: the same ping, weak enough that its frames rarely stand out.
      const auto near = static_cast<size_t>(std::count_if(
          found.begin(), found.end(), [&](int bin) { return std::abs(bin - last_pitch) <= 2; }));
      if (!out.empty() && first <= last_end + 2 * merge && near >= 2 && 2 * near >= found.size()) {
        out.back().count = b - out.back().first;
        last_end = last;
      }
      continue;
    }
    const size_t a = first * hop > pad ? first * hop - pad : 0;
    if (!out.empty() && a <= out.back().first + out.back().count) {
      out.back().count = b - out.back().first;
    } else {
      out.push_back({a, b - a});
    }
    last_pitch = median;
    last_end = last;
  }
  return out;
}

// Frames in a tone too faint to stand out of any one frame: the power of three neighbouring bins
// averaged over kFaintFrames frames (some 40 ms: the keying holds the tone down about half of the
// time) stands kFaintPresent times above their floor, which 2000 s of noise alone at six rates
// never did. The strongest such bins mark the middle frame, where no frame found a tone. Only
// where the frames found no burst at all: a burst they found keeps the extent they give it.
constexpr size_t kFaintFrames = 16;
constexpr double kFaintPresent = 3.0;

void mark_faint_tone(std::vector<int>& tone_bin, const std::vector<float>& pw,
                     const std::vector<double>& floor, const std::vector<bool>& silent,
                     size_t bins) {
  const size_t frames = tone_bin.size();
  if (frames < kFaintFrames) return;
  const auto ratio = [&](size_t fr, size_t b) {
    const float* row = &pw[fr * (bins + 2)];
    return (static_cast<double>(row[b - 1]) + row[b] + row[b + 1]) /
           (floor[b - 1] + floor[b] + floor[b + 1]);
  };
  std::vector<double> sum(bins + 2, 0.0);
  for (size_t fr = 0; fr < frames; ++fr) {
    double best = kFaintPresent * static_cast<double>(kFaintFrames);
    int at = -1;
    for (size_t b = 1; b <= bins; ++b) {
      sum[b] += ratio(fr, b);
      if (fr >= kFaintFrames) sum[b] -= ratio(fr - kFaintFrames, b);
      if (fr + 1 >= kFaintFrames && sum[b] > best) {
        best = sum[b];
        at = static_cast<int>(b);
      }
    }
    const size_t middle = fr + 1 - kFaintFrames / 2;
    if (at >= 0 && tone_bin[middle] < 0 && !silent[middle]) tone_bin[middle] = at;
  }
}

}  // namespace

std::vector<BurstSpan> find_bursts(std::span<const float> samples, uint32_t rate) {
  using decoder::power;
  std::vector<BurstSpan> out;
  if (rate == 0) return out;
  // Frames of about 5 ms, half overlapping: short enough to see the gaps between pings, long
  // enough to tell a tone from the noise.
  const size_t f = std::bit_ceil(std::max<size_t>(16, static_cast<size_t>(rate * 0.005)));
  const size_t hop = f / 2;
  if (samples.size() < f) return out;
  const size_t frames = (samples.size() - f) / hop + 1;
  const double bin_hz = static_cast<double>(rate) / static_cast<double>(f);
  const auto lo = static_cast<size_t>(std::max(2.0, std::ceil(decoder::kLowestTone / bin_hz)));
  const auto hi = static_cast<size_t>(
      std::min(static_cast<double>(f / 2 - 2), std::floor(decoder::kHighestTone / bin_hz)));
  if (hi < lo) return out;
  const size_t bins = hi - lo + 1;

  decoder::FloatBuffer in(f);
  decoder::ComplexBuffer bins_out(f / 2 + 1);
  std::vector<float> window(f);
  for (size_t i = 0; i < f; ++i) {
    window[i] =
        static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                static_cast<double>(f)));
  }
  std::vector<float> pw(frames * (bins + 2), 0.0f);  // bins lo - 1 .. hi + 1
  std::vector<bool> silent(frames, true);
  {
    std::unique_lock lock(decoder::planner());
    decoder::Plan plan(fftwf_plan_dft_r2c_1d(static_cast<int>(f), in.p, bins_out.p, FFTW_ESTIMATE));
    lock.unlock();
    for (size_t fr = 0; fr < frames; ++fr) {
      const float* x = samples.data() + fr * hop;
      bool zero = true;
      for (size_t i = 0; i < f; ++i) {
        zero = zero && x[i] == 0.0f;
        in.p[i] = x[i] * window[i];
      }
      silent[fr] = zero;
      if (zero) continue;
      fftwf_execute(plan.p);
      for (size_t b = 0; b < bins + 2; ++b) {
        pw[fr * (bins + 2) + b] = static_cast<float>(power(bins_out.p[lo - 1 + b]));
      }
    }
  }
  // Noise floor per frequency: a low percentile over the frames that are not digital silence,
  // scaled to the mean (for noise alone each bin's power is exponential, whose 20th percentile
  // is 0.223 of the mean). The keyed tone leaves most frames of most bins to the noise.
  std::vector<size_t> heard;
  for (size_t fr = 0; fr < frames; ++fr) {
    if (!silent[fr]) heard.push_back(fr);
  }
  if (heard.empty()) return out;
  std::vector<double> floor(bins + 2);
  std::vector<float> column(heard.size());
  double loudest = 0;
  for (size_t b = 0; b < bins + 2; ++b) {
    for (size_t i = 0; i < heard.size(); ++i) {
      column[i] = pw[heard[i] * (bins + 2) + b];
      loudest = std::max(loudest, static_cast<double>(column[i]));
    }
    const auto q = column.begin() + static_cast<std::ptrdiff_t>(column.size() / 5);
    std::nth_element(column.begin(), q, column.end());
    floor[b] = static_cast<double>(*q) / 0.223;
  }
  // A tone keyed fast and heard through every frame raises its own bins' percentile: no bin's
  // floor is taken above a few times the floor of all bins and frames together. A floor of
  // exact silence inside a clean burst: a tone 60 dB above anything still counts.
  std::vector<float> all;
  all.reserve(heard.size() * bins);
  for (size_t fr : heard) {
    const float* row = &pw[fr * (bins + 2)];
    all.insert(all.end(), row + 1, row + 1 + bins);
  }
  const auto q_all = all.begin() + static_cast<std::ptrdiff_t>(all.size() / 5);
  std::nth_element(all.begin(), q_all, all.end());
  const double cap = 4.0 * static_cast<double>(*q_all) / 0.223;
  for (double& v : floor) v = std::max(std::min(v, cap), loudest * 1e-6 + 1e-30);

  // A frame holds a tone when three neighbouring bins together stand five times above their
  // floor (for noise alone about once in 25 000 frames per bin); the pitch is the loudest of those.
  constexpr double kPresent = 8.0;
  std::vector<int> tone_bin(frames, -1);
  for (size_t fr : heard) {
    double best = 0;
    int at = -1;
    for (size_t b = 1; b <= bins; ++b) {
      const float* row = &pw[fr * (bins + 2)];
      const double s = static_cast<double>(row[b - 1]) + row[b] + row[b + 1];
      const double fl = floor[b - 1] + floor[b] + floor[b + 1];
      if (s > kPresent * fl && s > best) {
        best = s;
        at = static_cast<int>(b);
      }
    }
    tone_bin[fr] = at;
  }
  out = group_bursts(tone_bin, hop, f, rate, samples.size());
  if (!out.empty()) return out;
  mark_faint_tone(tone_bin, pw, floor, silent, bins);
  return group_bursts(tone_bin, hop, f, rate, samples.size());
}

}  // namespace vela
