// The simulated meteor-scatter station: ping arrivals and envelopes, the keyed tone of its
// text, the noise, and the real-time pacing of the blocks.
#include "platform/sim/sim_meteor_station.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vela::platform::sim {

namespace {

using namespace std::chrono_literals;

constexpr Nanos kRise = 2ms;       // a ping's sudden rise
constexpr Nanos kKeyEdge = 500us;  // the distant keyer's shaped edges
// 20 ms at 16 kHz: 50 wake-ups a second of the thread that paces and compares the sound, which
// is most of what the station costs while it waits at a menu. Longer blocks would cost fewer,
// but a change reaches the station only once its block is complete, and a ping's text must
// show within a tenth of a second of its end (70 ms of which tell that it has ended).
constexpr int64_t kBlockFrames = 320;
// The noise table: 4 s at 16 kHz, read in runs of 256 samples, each from a random place.
constexpr size_t kNoiseTable = size_t{1} << 16;
constexpr size_t kNoiseRun = 256;

double s_of(Nanos t) {
  return std::chrono::duration<double>(t).count();
}
Nanos ns_of(double s) {
  return Nanos{std::llround(s * 1e9)};
}

// Raised-cosine step from 0 at x = 0 to 1 at x = 1. The flat parts, where nearly every sample
// falls, need no cosine: it would give exactly 0 and 1 there.
double raised(double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

}  // namespace

Nanos Ping::end() const {
  return start + kRise + plateau + ns_of(s_of(decay) * std::log(100.0));
}

MeteorAudio::MeteorAudio(MeteorScript script) : script_(std::move(script)), random_(script_.seed) {
  std::normal_distribution<double> normal(0.0, script_.noise_rms);
  noise_.resize(kNoiseTable);
  for (float& v : noise_) v = static_cast<float>(normal(random_));
  std::uniform_real_distribution<double> pitch(0.96, 1.04);
  tone_hz_ = script_.tone_hz * pitch(random_);
  marks_ = script_.marks;
  cycle_ = (marks_.empty() ? Nanos{0} : marks_.back().end) + 7 * script_.dot;
  draw_ping(script_.first_ping);
}

void MeteorAudio::draw_ping(Nanos start) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  Ping p;
  p.start = start;
  p.decay = ns_of(0.1 + 1.9 * uniform(random_));
  const bool long_burst =
      script_.long_burst_every > 0 &&
      std::uniform_int_distribution<int>(1, script_.long_burst_every)(random_) == 1;
  p.plateau = long_burst ? ns_of(1.0 + 3.0 * uniform(random_)) : Nanos{0};
  const double snr_db = script_.peak_snr_db_low +
                        (script_.peak_snr_db_high - script_.peak_snr_db_low) * uniform(random_);
  // Tone power A^2 / 2 over the noise power.
  p.amplitude = script_.noise_rms * std::sqrt(2.0 * std::pow(10.0, snr_db / 10.0));
  pings_.push_back(p);
  decay_runs_.push_back({.step = std::exp(-1.0 / (script_.rate * s_of(p.decay))), .end = p.end()});
}

double MeteorAudio::key(Nanos t) const {
  if (marks_.empty()) return 0.0;
  const Nanos in = Nanos{t.count() % cycle_.count()};
  // The last mark that began at or before `in`.
  auto it = std::upper_bound(marks_.begin(), marks_.end(), in,
                             [](Nanos v, const Mark& m) { return v < m.start; });
  if (it == marks_.begin()) return 0.0;
  const Mark& m = *(it - 1);
  const double rise = raised(s_of(in - m.start) / s_of(kKeyEdge));
  if (in < m.end) return rise;
  return rise * (1.0 - raised(s_of(in - m.end) / s_of(kKeyEdge)));
}

double MeteorAudio::amplitude_from(size_t first, Nanos t, int64_t n) const {
  double sum = 0;
  for (size_t i = first; i < pings_.size() && pings_[i].start <= t; ++i) {
    const Ping& p = pings_[i];
    if (decay_runs_[i].end < t) continue;
    const Nanos age = t - p.start;
    double a = p.amplitude * std::min(1.0, s_of(age) / s_of(kRise));
    if (age > kRise + p.plateau) a *= decayed(i, age, n);
    sum += a;
  }
  return sum;
}

double MeteorAudio::decayed(size_t ping, Nanos age, int64_t n) const {
  const Ping& p = pings_[ping];
  DecayRun& run = decay_runs_[ping];
  // Sample times are rounded to the nanosecond: the product drifts from exp() by under a
  // nanosecond over a decay of at least 0.1 s, below the float the sample is stored in. It
  // starts again from exp() at every block, so that rounding cannot pile up.
  const double factor = n >= 0 && n == run.next_n && n != block_first_
                            ? run.next
                            : std::exp(-s_of(age - kRise - p.plateau) / s_of(p.decay));
  if (n >= 0) {
    run.next_n = n + 1;
    run.next = factor * run.step;
  }
  return factor;
}

double MeteorAudio::amplitude(Nanos t) const {
  return amplitude_from(0, t);
}

void MeteorAudio::render(std::span<float> out) {
  const double rate = script_.rate;
  const double w = 2.0 * std::numbers::pi * tone_hz_ / rate;
  std::exponential_distribution<double> gap(1.0 / s_of(script_.mean_interval));
  // The tone as a rotating phasor, set from sin and cos at the block's first sample: the phase
  // runs from sample 0, the distant oscillator never stops.
  block_first_ = position_;
  const double start_phase = w * static_cast<double>(position_);
  double sin_n = std::sin(start_phase), cos_n = std::cos(start_phase);
  const double sin_w = std::sin(w), cos_w = std::cos(w);
  for (float& sample : out) {
    const int64_t n = position_++;
    const Nanos t = ns_of(static_cast<double>(n) / rate);
    // Each ping draws the next one's start, so that pings keep coming whatever the length.
    if (t >= pings_.back().start) {
      draw_ping(pings_.back().start + std::max(ns_of(gap(random_)), Nanos{300ms}));
    }
    while (first_live_ < pings_.size() && decay_runs_[first_live_].end < t) ++first_live_;
    const double amplitude = amplitude_from(first_live_, t, n);
    if (noise_left_ == 0) {
      noise_at_ = static_cast<size_t>(random_() % kNoiseTable);
      noise_left_ = kNoiseRun;
    }
    --noise_left_;
    double v = noise_[noise_at_];
    noise_at_ = (noise_at_ + 1) & (kNoiseTable - 1);
    if (amplitude > 0) v += amplitude * key(t) * sin_n;
    sample = static_cast<float>(v);
    const double next_sin = sin_n * cos_w + cos_n * sin_w;
    cos_n = cos_n * cos_w - sin_n * sin_w;
    sin_n = next_sin;
  }
}

SimMeteorStation::SimMeteorStation(Clock* clock, MeteorScript script) : audio_(std::move(script)) {
  if (clock) pacer_ = std::make_unique<RealTimePacer>(*clock);
}

bool SimMeteorStation::read(std::vector<float>& samples, Nanos& first_sample_time) {
  if (pacer_ ? pacer_->stopped() : stopped_.load()) return false;
  if (!started_) {
    started_ = true;
    start_ = pacer_ ? pacer_->start(block_length()) : Nanos{0};
  }
  samples.resize(kBlockFrames);
  audio_.render(samples);
  const auto at = [this](int64_t frame) {
    return start_ + Nanos{frame * 1'000'000'000 / static_cast<int64_t>(audio_.rate())};
  };
  first_sample_time = at(position_);
  position_ += kBlockFrames;
  return !pacer_ || pacer_->wait_until(at(position_));
}

Nanos SimMeteorStation::block_length() const {
  return Nanos{kBlockFrames * 1'000'000'000 / static_cast<int64_t>(audio_.rate())};
}

void SimMeteorStation::stop() {
  if (pacer_) {
    pacer_->stop();
  } else {
    stopped_ = true;
  }
}

}  // namespace vela::platform::sim
