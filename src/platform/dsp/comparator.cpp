// The software comparator: filter bank, noise floor per filter, channel choice, Schmitt trigger
// and the interpolation of each crossing between samples.
#include "platform/dsp/comparator.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>

#include "platform/dsp/order_statistic.hpp"

namespace vela::platform {

namespace {

// For white noise through a 4 ms filter, the 10th percentile of the powers of 2 ms frames is
// this fraction of the noise variance (measured on long runs of noise; it hardly depends on the
// centre). Dividing by it turns the percentile into the variance.
constexpr double kPercentileOfVariance = 0.225;
// Below this the input is digital silence: no change, whatever the relative hysteresis says;
// and a frame whose power is below its square is left out of the noise floor.
constexpr float kSilence = 1e-6f;
// A filter takes over from the one in use when the tone stands out this much more in it (a
// ratio of signal-to-noise powers).
constexpr double kSwitchMargin = 1.5;
// A filter holds a tone when the power around a sample is this many times its noise power.
constexpr double kTonePresent = 4.0;
// How long (seconds) a filter's strength outlives its tone: longer than the spaces of a burst
// at the MS speed, shorter than the gap between two pings.
constexpr double kStrengthMemory = 0.05;
// Share of a mark's power that the power around a sample must reach for the lower hysteresis.
constexpr double kMarkShare = 0.25;
// Frames between two computations of the noise floor's percentile.
constexpr size_t kFramesPerFloorUpdate = 125;
// Top of the band the filters need (the highest filter's upper edge), in Hz.
constexpr double kPassTop = 3200.0;

// Hann-windowed cosine at `hz`, `length` taps (odd), unit gain at `hz`.
std::vector<float> tone_filter(double hz, int64_t length, double rate) {
  std::vector<double> h(static_cast<size_t>(length));
  const auto mid = static_cast<double>(length - 1) / 2.0;
  const double w = 2.0 * std::numbers::pi * hz / rate;
  double gain = 0;
  for (int64_t n = 0; n < length; ++n) {
    const double k = static_cast<double>(n);
    const double hann =
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (k + 1.0) / static_cast<double>(length + 1));
    const double c = std::cos(w * (k - mid));
    h[static_cast<size_t>(n)] = hann * c;
    gain += hann * c * c;
  }
  std::vector<float> taps(h.size());
  for (size_t n = 0; n < h.size(); ++n) taps[n] = static_cast<float>(h[n] / gain);
  return taps;
}

// Hann-windowed sinc low-pass, cutoff `fc` in cycles per sample, unit gain at 0.
std::vector<float> low_pass(double fc, int64_t length) {
  std::vector<double> h(static_cast<size_t>(length));
  const auto mid = static_cast<double>(length - 1) / 2.0;
  double sum = 0;
  for (int64_t n = 0; n < length; ++n) {
    const double k = static_cast<double>(n) - mid;
    const double hann =
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(n) + 1.0) /
                             static_cast<double>(length + 1));
    const double sinc =
        k == 0 ? 2.0 * fc : std::sin(2.0 * std::numbers::pi * fc * k) / (std::numbers::pi * k);
    h[static_cast<size_t>(n)] = hann * sinc;
    sum += hann * sinc;
  }
  std::vector<float> taps(h.size());
  for (size_t n = 0; n < h.size(); ++n) taps[n] = static_cast<float>(h[n] / sum);
  return taps;
}

// Dot product in four vectors of four running sums: four independent chains of additions
// instead of one that waits on itself (GCC and Clang vector types, any target).
using Float4 = float __attribute__((vector_size(16)));

Float4 load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline float dot(const float* a, const float* b, size_t n) {
  Float4 s0{}, s1{}, s2{}, s3{};
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    s0 += load4(a + i) * load4(b + i);
    s1 += load4(a + i + 4) * load4(b + i + 4);
    s2 += load4(a + i + 8) * load4(b + i + 8);
    s3 += load4(a + i + 12) * load4(b + i + 12);
  }
  for (; i + 4 <= n; i += 4) s0 += load4(a + i) * load4(b + i);
  const Float4 s = (s0 + s1) + (s2 + s3);
  float sum = (s[0] + s[1]) + (s[2] + s[3]);
  for (; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

// The nearest odd whole number of at least 3: a length of taps with a middle one.
int64_t odd_at_least_3(double x) {
  auto n = static_cast<int64_t>(std::lround(x));
  if (n < 3) n = 3;
  return n | 1;
}

}  // namespace

void Comparator::MaxWindow::push(int64_t i, float v) {
  // The ring's size is a power of two: a mask, not a division, on this per-sample path.
  const size_t mask = index.size() - 1;
  while (size > 0 && value[(head + size - 1) & mask] <= v) --size;
  const size_t at = (head + size) & mask;
  index[at] = i;
  value[at] = v;
  ++size;
}

void Comparator::MaxWindow::drop_before(int64_t i) {
  while (size > 0 && index[head] < i) {
    head = (head + 1) & (index.size() - 1);
    --size;
  }
}

Comparator::Comparator(uint32_t sample_rate, ComparatorSettings settings)
    : rate_(sample_rate), settings_(std::move(settings)), ns_per_sample_(1e9 / sample_rate) {
  // The filters run at a reduced rate of at least 8 kHz: enough for tones below 3 kHz, and half
  // the work at 16 kHz, a sixth at 48 kHz. A short low-pass in front keeps the noise above from
  // folding in. The crossings come out as many and as close to the true ones as at 16 kHz, and
  // more of a weak tone's (measured on keyed tones in noise from 3 to 30 dB).
  decimation_ = std::max<uint32_t>(1, sample_rate / 8000);
  if (decimation_ > 1) {
    const double reduced = static_cast<double>(sample_rate) / decimation_;
    const double transition = (reduced - 2.0 * kPassTop) / sample_rate;
    decimator_ = low_pass(kPassTop / sample_rate, odd_at_least_3(4.0 / transition));
    decimator_history_.assign(2 * decimator_.size(), 0.0f);
  }
  const double rate = static_cast<double>(sample_rate) / decimation_;
  const auto in_samples = [rate](Nanos d) {
    return std::chrono::duration<double>(d).count() * rate;
  };
  const int64_t taps = odd_at_least_3(in_samples(settings_.filter_length));
  const int64_t look = std::max<int64_t>(1, std::llround(in_samples(settings_.lookahead)));
  const int64_t frame = std::max<int64_t>(1, std::llround(in_samples(settings_.floor_frame)));
  const auto frames = static_cast<size_t>(std::max<int64_t>(
      8, std::llround(in_samples(settings_.floor_window) / static_cast<double>(frame))));
  std::vector<double> centres;
  // A filter needs its centre well below the Nyquist frequency; at the lowest rates one filter
  // at a fifth of the rate stands in.
  for (double hz : settings_.channel_hz) {
    if (hz > 0 && hz * 2.6 <= rate) centres.push_back(hz);
  }
  if (centres.empty()) centres.push_back(rate / 5.0);
  for (double hz : centres) {
    Channel c;
    c.centre_hz = hz;
    c.taps = tone_filter(hz, taps, rate);
    c.noise_gain = 0;
    for (float h : c.taps) c.noise_gain += static_cast<double>(h) * h;
    // The taps are symmetric: the first half and the middle one are enough (filter_step).
    c.taps.resize(static_cast<size_t>((taps + 1) / 2));
    c.delay = (taps - 1) / 2;
    c.look = look;
    c.frame_len = frame;
    c.frames.assign(frames, 0.0f);
    channels_.push_back(std::move(c));
  }
  max_taps_ = taps;
  max_delay_ = (taps - 1) / 2;
  max_look_ = look;
  const auto ring = std::bit_ceil(static_cast<uint64_t>(max_delay_ + 3 * max_look_ + 8));
  for (Channel& c : channels_) {
    c.out.assign(ring, 0.0f);
    c.out_mask = ring - 1;
  }
  peak_.index.assign(ring, 0);
  peak_.value.assign(ring, 0.0f);
  strength_decay_ = std::exp(-1.0 / (kStrengthMemory * rate));
  mark_frames_ =
      std::min(frames, static_cast<size_t>(std::llround(in_samples(settings_.mark_floor) /
                                                        static_cast<double>(frame))));
  warm_frames_ = static_cast<size_t>(std::max<int64_t>(
      4, std::llround(in_samples(settings_.warm_up) / static_cast<double>(frame))));
  history_.assign(static_cast<size_t>(2 * max_taps_), 0.0f);
  folded_.assign(static_cast<size_t>((max_taps_ + 1) / 2), 0.0f);
  // Start on the channel nearest 1000 Hz, the usual pitch.
  for (size_t i = 0; i < channels_.size(); ++i) {
    if (std::abs(channels_[i].centre_hz - 1000.0) <
        std::abs(channels_[selected_].centre_hz - 1000.0)) {
      selected_ = i;
    }
  }
}

Nanos Comparator::latency() const {
  const double reduced = static_cast<double>(max_delay_ + 2 * max_look_ + 2) * decimation_;
  const double front = static_cast<double>(decimator_.size()) / 2.0 + decimation_;
  return Nanos{std::llround((reduced + front) * ns_per_sample_)};
}

std::vector<double> Comparator::noise_rms() const {
  std::vector<double> r;
  for (const Channel& c : channels_) r.push_back(c.noise_var < 0 ? 0.0 : c.noise_sigma);
  return r;
}

double ToneLevel::snr_db(double bandwidth_hz) const {
  const double noise = noise_per_hz * bandwidth_hz;
  if (noise <= 0) return INFINITY;
  return 10.0 * std::log10(std::max(peak * peak / 2.0, 1e-30) / noise);
}

void Comparator::process(std::span<const float> samples, Nanos first_sample_time,
                         std::vector<Nanos>& changes, std::vector<ToneLevel>* levels) {
  block_index_ = next_;
  block_time_ = first_sample_time;
  out_ = &changes;
  levels_ = levels;
  for (float x : samples) step(x);
  out_ = nullptr;
  levels_ = nullptr;
}

void Comparator::learn_floor(std::span<const float> samples) {
  learning_ = true;
  for (float x : samples) step(x);
  learning_ = false;
}

bool Comparator::floor_settled() const {
  return std::all_of(channels_.begin(), channels_.end(),
                     [](const Channel& c) { return c.frames_filled == c.frames.size(); });
}

void Comparator::restart() {
  std::fill(decimator_history_.begin(), decimator_history_.end(), 0.0f);
  decimator_pos_ = 0;
  next_ = 0;
  std::fill(history_.begin(), history_.end(), 0.0f);
  pos_ = 0;
  reduced_next_ = 0;
  for (Channel& c : channels_) {
    std::fill(c.out.begin(), c.out.end(), 0.0f);
    c.window_energy = 0;
    c.gate_energy = 0;
    c.score = 0;
    c.frame_fill = 0;
    c.frame_sum = 0;
  }
  peak_.head = peak_.size = 0;
  peak_channel_ = kNoChannel;
  high_ = false;
  in_mark_ = false;
  last_mark_ = -1;
  mark_peak_ = 0;
  last_up_ = last_down_ = Crossing{};
  last_emitted_ = -1;
  changes_ = 0;
}

void Comparator::step(float x) {
  const int64_t m = next_++;
  if (decimation_ == 1) {
    filter_step(x);
    return;
  }
  const size_t n = decimator_.size();
  decimator_history_[decimator_pos_] = x;
  decimator_history_[decimator_pos_ + n] = x;
  const float* end = decimator_history_.data() + decimator_pos_ + 1 + n;
  if (++decimator_pos_ == n) decimator_pos_ = 0;
  if ((m + 1) % decimation_ != 0) return;
  filter_step(dot(end - n, decimator_.data(), n));
}

double Comparator::input_index(double reduced_index) const {
  // Reduced sample k is computed when input sample k * D + D - 1 arrives, centred on the
  // decimator's middle tap.
  const double front = static_cast<double>(decimator_.size() - 1) / 2.0;
  return reduced_index * decimation_ + (decimation_ - 1) - (decimation_ > 1 ? front : 0.0);
}

void Comparator::filter_step(float x) {
  const auto n = static_cast<size_t>(max_taps_);
  history_[pos_] = x;
  history_[pos_ + n] = x;
  const float* newest_end = history_.data() + pos_ + 1 + n;  // one past the newest sample
  if (++pos_ == n) pos_ = 0;
  const int64_t m = reduced_next_++;
  // Every filter is symmetric and of the same length: the input is folded about its middle
  // once for all of them, which halves each filter's products.
  const float* w = newest_end - n;
  const size_t half = folded_.size() - 1;
  size_t k = 0;
  for (; k + 4 <= half; k += 4) {
    // w[k..k+3] plus w[n-1-k], w[n-2-k], w[n-3-k], w[n-4-k]: the four from the far end reversed.
    const Float4 far = load4(w + n - 4 - k);
    const Float4 sum = load4(w + k) + __builtin_shufflevector(far, far, 3, 2, 1, 0);
    std::memcpy(folded_.data() + k, &sum, sizeof sum);
  }
  for (; k < half; ++k) folded_[k] = w[k] + w[n - 1 - k];
  folded_[half] = w[half];
  for (Channel& c : channels_) {
    const float y = dot(folded_.data(), c.taps.data(), folded_.size());
    const int64_t t = m - c.delay;  // the input time this output belongs to
    c.out[static_cast<size_t>(t) & c.out_mask] = y;
    // The frame's power is summed here, on the per-sample path; the frame is closed once full.
    c.frame_sum += static_cast<double>(y) * y;
    if (++c.frame_fill == c.frame_len) close_frame(c);
  }
  const int64_t j = m - max_delay_ - 2 * max_look_;
  if (j >= 2 && !learning_) decide(j);
}

void Comparator::close_frame(Channel& c) {
  const double power = c.frame_sum / static_cast<double>(c.frame_len);
  c.frame_fill = 0;
  c.frame_sum = 0;
  // Digital silence (a gated receiver, a clip padded with zeros) would pull the floor to
  // nothing, and the noise that comes with the next ping would pass the hysteresis.
  if (power < static_cast<double>(kSilence) * kSilence) return;
  c.frames[c.frame_pos] = static_cast<float>(power);
  c.frame_pos = (c.frame_pos + 1) % c.frames.size();
  c.frames_filled = std::min(c.frames_filled + 1, c.frames.size());
  // The percentile is recomputed every quarter of a second or so: the floor moves slowly anyway,
  // and sorting a window of frames for every channel is most of the comparator's work when
  // done more often.
  if (c.frames_filled < std::min(warm_frames_, c.frames.size())) return;
  if (c.noise_var >= 0 && ++c.frames_since_update < kFramesPerFloorUpdate) return;
  c.frames_since_update = 0;
  const std::span<const float> window(c.frames.data(), c.frames_filled);
  c.noise_var = static_cast<double>(kth_smallest(window, window.size() / 10, scratch_)) /
                kPercentileOfVariance;
  c.score_scale = 1.0 / (static_cast<double>(2 * c.look + 1) * (c.noise_var + 1e-30));
  c.noise_sigma = std::sqrt(c.noise_var);
}

double Comparator::Crossing::index() const {
  // Cubic through y[j-2] .. y[j+1], solved by bisection on [j-1, j] where the sign changes.
  const double p0 = y[0], p1 = y[1], p2 = y[2], p3 = y[3];
  auto cubic = [&](double u) {
    return -p0 * u * (u - 1) * (u - 2) / 6 + p1 * (u + 1) * (u - 1) * (u - 2) / 2 -
           p2 * (u + 1) * u * (u - 2) / 2 + p3 * (u + 1) * u * (u - 1) / 6;
  };
  double lo = 0, hi = 1;
  const bool rising = p1 < p2;
  for (int i = 0; i < 24; ++i) {
    const double mid = (lo + hi) / 2;
    const double v = cubic(mid);
    if ((v < 0) == rising) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return static_cast<double>(j - 1) + (lo + hi) / 2;
}

void Comparator::decide(int64_t j) {
  // Local peak of every channel around j, and the channel where the tone stands out most.
  double best_score = -1;
  size_t best = selected_;
  bool measured = true;
  for (size_t i = 0; i < channels_.size(); ++i) {
    Channel& c = channels_[i];
    const int64_t ahead = j + c.look;
    const float y_ahead = c.at(ahead);
    // Power over the same window, as a running sum.
    const float y_gone = c.at(j - c.look - 1);
    c.window_energy +=
        static_cast<double>(y_ahead) * y_ahead - static_cast<double>(y_gone) * y_gone;
    c.window_energy = std::max(c.window_energy, 0.0);  // rounding can dip below 0
    // And over the window one lookahead further on, for the mark's start (see below).
    const float y_far = c.at(ahead + c.look);
    const float y_left = c.at(j - 1);
    c.gate_energy += static_cast<double>(y_far) * y_far - static_cast<double>(y_left) * y_left;
    c.gate_energy = std::max(c.gate_energy, 0.0);
    if (c.noise_var < 0) {
      measured = false;
      continue;
    }
    const double score = c.window_energy * c.score_scale;
    // The strength remembers a tone through the spaces between the elements of a burst, where
    // a strong tone's keying clicks reach the neighbouring filters.
    c.score = std::max(score, c.score * strength_decay_);
    if (c.score > best_score) {
      best_score = c.score;
      best = i;
    }
  }
  if (!measured) return;
  // The choice moves only to a filter that holds a tone: at once when the filter in use holds
  // none (a burst is then followed from its first crossing on, where it stands out), else when
  // the tone stands out clearly more elsewhere (a margin keeps it from hopping between two
  // neighbours that see the same tone). Between the elements of a burst, where no filter holds
  // a tone, it stays put.
  const double current = channels_[selected_].score;
  if (best != selected_ && best_score >= kTonePresent &&
      (current < kTonePresent || best_score > kSwitchMargin * current)) {
    selected_ = best;
  }

  const Channel& c = channels_[selected_];
  // The local peak, of the filter in use only: rebuilt over the whole window when the choice
  // has moved, else slid by one sample.
  if (peak_channel_ != selected_) {
    peak_channel_ = selected_;
    peak_.head = peak_.size = 0;
    for (int64_t i = j - c.look; i < j + c.look; ++i) peak_.push(i, std::abs(c.at(i)));
  }
  peak_.push(j + c.look, std::abs(c.at(j + c.look)));
  peak_.drop_before(j - c.look);
  const float y0 = c.at(j - 1), y1 = c.at(j);
  // The crossing's four samples are kept; its place is worked out only if it is reported.
  if ((y0 < 0 && y1 >= 0) || (y0 >= 0 && y1 < 0)) {
    Crossing& x = y1 >= 0 ? last_up_ : last_down_;
    x.j = j;
    x.y = {c.at(j - 2), y0, y1, c.at(j + 1)};
  }
  // Inside a mark, where the power around the sample stands well above the noise, a tone too
  // weak for the noise hysteresis is followed with a lower one: the power over the window is an
  // average over several periods, far steadier than one half-period's peak, so that noise alone
  // seldom passes it.
  //
  // The mark is decided one lookahead ahead of the trigger, with its own hysteresis (a mark
  // begins at a high power and lasts down to a low one), so that the trigger already has the
  // lower hysteresis for the first crossings of a mark, before its power has fully risen.
  const double power = c.gate_energy / static_cast<double>(2 * c.look + 1);
  if (c.frames_filled < mark_frames_) {
    in_mark_ = false;
  } else if (!in_mark_) {
    in_mark_ = power >= settings_.mark_power * c.noise_var;
    if (in_mark_) mark_peak_ = power;
  } else {
    in_mark_ = power >= settings_.mark_hold * c.noise_var;
  }
  if (in_mark_) {
    last_mark_ = j + c.look;
    mark_peak_ = std::max(mark_peak_, power);
  }
  // Only where the tone is already there around the sample, against the noise (twice the power
  // that holds a mark) and against the mark's own power: neither the noise just before a mark
  // (its lookahead) nor the filter's skirts on either side of a strong one get the lower
  // hysteresis.
  const double here = c.window_energy / static_cast<double>(2 * c.look + 1);
  const bool low = last_mark_ >= j && here >= 2 * settings_.mark_hold * c.noise_var &&
                   here >= kMarkShare * mark_peak_;
  const double sigmas = low ? settings_.mark_hysteresis_sigmas : settings_.hysteresis_sigmas;
  const auto h = static_cast<float>(
      std::max({sigmas * c.noise_sigma, settings_.relative_hysteresis * peak_.max(),
                static_cast<double>(kSilence)}));
  if (!high_ && y1 > h) {
    high_ = true;
    emit(last_up_, c);
  } else if (high_ && y1 < -h) {
    high_ = false;
    emit(last_down_, c);
  }
}

void Comparator::emit(const Crossing& x, const Channel& c) {
  if (x.j < 0) return;
  const double index = x.index();
  if (index <= last_emitted_) return;
  last_emitted_ = index;
  ++changes_;
  const double offset = (input_index(index) - static_cast<double>(block_index_)) * ns_per_sample_;
  out_->push_back(block_time_ + Nanos{std::llround(offset)});
  if (levels_ != nullptr) {
    // The filter's output noise is the input's over the reduced band times the taps' power
    // gain; the input's noise is spread evenly over that band.
    const double band_hz = static_cast<double>(rate_) / decimation_ / 2.0;
    levels_->push_back({peak_.max(), c.noise_var / c.noise_gain / band_hz});
  }
}

}  // namespace vela::platform
