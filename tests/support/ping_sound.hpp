// Meteor pings for the decoder's tests and benchmark: a text keyed at a speed in letters a minute
// on a tone, under a steady, underdense (fast rise, exponential decay) or overdense (flutter)
// envelope, optionally cut inside a character, in white noise at an SNR in 2.5 kHz.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morse/morse_marks.hpp"
#include "morse/table.hpp"
#include "platform/types.hpp"
#include "soundcard_signals.hpp"

namespace vela::testing {

enum class PingEnvelope { steady, underdense, overdense };

struct PingParams {
  std::string text = "CQ F6ABC";
  double lpm = 1000;  // letters a minute; the dot lasts 6 / lpm seconds
  double tone_hz = 1000;
  uint32_t rate = 48000;
  // Tone power over the noise power in 2.5 kHz; infinite: no noise at all.
  double snr_db = INFINITY;
  double edge_s = 0;  // raised-cosine edges of each mark; 0: hard keying
  PingEnvelope envelope = PingEnvelope::steady;
  double decay_s = 0.1;        // underdense: time constant of the decay after the rise
  double rise_s = 0.003;       // underdense and overdense: rise at the start of the ping
  double flutter_hz = 7;       // overdense: rate of the slow fading
  double flutter_depth = 0.6;  // overdense: how deep the fades go (0 none, 1 to silence)
  // The ping begins this many dots after the first mark starts and ends this many dots before
  // the last mark ends: a cut inside a character when the point falls inside one.
  double cut_start_dots = 0;
  double cut_end_dots = 0;
  // Relative change of the dot from the first to the last mark (the sender drifting).
  double drift = 0;
  double lead_s = 0.2;  // noise before the text and after it
  double amplitude = 0.5;
  uint32_t seed = 1;
};

// One character as sent: its first and last mark, whether a word gap comes before it, and the
// start and end of each of its marks.
struct PingChar {
  char c = 0;
  double start_s = 0, end_s = 0;
  bool word_before = false;
  std::vector<std::pair<double, double>> elements;
};

struct Ping {
  std::vector<float> samples;  // sample n is heard at n / rate seconds
  uint32_t rate = 0;
  double dot_s = 0;                         // the nominal dot at the start of the text
  std::vector<platform::Mark> marks;        // true key-down stretches, times in the recording
  std::vector<PingChar> chars;              // every character sent, cut or not
  double ping_start_s = 0, ping_end_s = 0;  // where the envelope is not zero
};

inline double ping_dot_s(double lpm) {
  return 6.0 / lpm;
}

// White-noise rms for a tone of `amplitude` at `snr_db` measured in 2.5 kHz, the noise spread
// evenly over 0 to rate / 2.
inline double noise_rms_for(double amplitude, double snr_db, uint32_t rate) {
  const double tone_power = amplitude * amplitude / 2.0;
  const double in_band = tone_power / std::pow(10.0, snr_db / 10.0);
  return std::sqrt(in_band * (rate / 2.0) / 2500.0);
}

inline Ping make_ping(const PingParams& p) {
  using platform::Nanos;
  Ping out;
  out.rate = p.rate;
  out.dot_s = ping_dot_s(p.lpm);
  Nanos length{};
  const Nanos dot{std::llround(out.dot_s * 1e9)};
  auto marks = morse_marks(p.text, dot, &length);
  // The drift stretches time progressively: t' = t (1 + drift t / (2 L)), so that the local dot
  // goes from 1 to 1 + drift times the nominal one over the text.
  const double len_s = to_s(length);
  const double lead = p.lead_s;
  const auto warp = [&](Nanos t) {
    const double s = to_s(t);
    const double w = len_s > 0 ? s * (1.0 + p.drift * s / (2.0 * len_s)) : s;
    return Nanos{std::llround((w + lead) * 1e9)};
  };
  for (auto& m : marks) m = {warp(m.start), warp(m.end)};
  // The characters, from the elements each one has in the table.
  size_t next = 0;
  bool word = false;
  for (char c : p.text) {
    if (c == ' ') {
      word = !out.chars.empty();
      continue;
    }
    const int row = morse_row(static_cast<uint8_t>(c));
    if (row < 0) continue;
    const size_t n = std::string_view(AA[row] + 1).size();
    if (next + n > marks.size()) break;
    PingChar pc{c, to_s(marks[next].start), to_s(marks[next + n - 1].end), word, {}};
    for (size_t i = next; i < next + n; ++i) {
      pc.elements.emplace_back(to_s(marks[i].start), to_s(marks[i].end));
    }
    out.chars.push_back(std::move(pc));
    word = false;
    next += n;
  }
  const double text_start = marks.empty() ? lead : to_s(marks.front().start);
  const double text_end = marks.empty() ? lead : to_s(marks.back().end);
  out.ping_start_s = text_start + p.cut_start_dots * out.dot_s;
  out.ping_end_s = text_end - p.cut_end_dots * out.dot_s;
  const Nanos total{std::llround((text_end + lead) * 1e9)};

  KeyedTone k;
  k.rate = p.rate;
  k.tone_hz = p.tone_hz;
  k.amplitude = p.amplitude;
  k.edge_s = p.edge_s;
  std::mt19937 gen(p.seed);
  k.phase = std::uniform_real_distribution<double>(0.0, 2.0 * std::numbers::pi)(gen);
  Rendered r = render_keyed(k, marks, total);

  // Keep only what the envelope lets through, and report the true marks as heard.
  const double flutter_phase = std::uniform_real_distribution<double>(0.0, 6.28)(gen);
  for (size_t i = 0; i < r.samples.size(); ++i) {
    const double t = static_cast<double>(i) / p.rate;
    double env = 0;
    if (t >= out.ping_start_s && t < out.ping_end_s) {
      const double u = t - out.ping_start_s;
      switch (p.envelope) {
        case PingEnvelope::steady:
          env = 1;
          break;
        case PingEnvelope::underdense:
          env = u < p.rise_s ? u / p.rise_s : std::exp(-(u - p.rise_s) / p.decay_s);
          break;
        case PingEnvelope::overdense:
          env =
              std::min(1.0, u / p.rise_s) *
              (1.0 -
               p.flutter_depth *
                   (0.5 + 0.5 * std::sin(2 * std::numbers::pi * p.flutter_hz * u + flutter_phase)));
          break;
      }
    }
    r.samples[i] = static_cast<float>(r.samples[i] * env);
  }
  const Nanos cut_a{std::llround(out.ping_start_s * 1e9)};
  const Nanos cut_b{std::llround(out.ping_end_s * 1e9)};
  for (const auto& m : marks) {
    const Nanos a = std::max(m.start, cut_a), b = std::min(m.end, cut_b);
    if (a < b) out.marks.push_back({a, b});
  }

  if (std::isfinite(p.snr_db)) {
    const auto noise = white_noise(p.rate, noise_rms_for(p.amplitude, p.snr_db, p.rate), total,
                                   p.seed * 7919u + 17u);
    for (size_t i = 0; i < r.samples.size() && i < noise.size(); ++i) r.samples[i] += noise[i];
  }
  out.samples = std::move(r.samples);
  return out;
}

// Each mark of the ping with half the gaps around it (three dots before the first and after the
// last), in samples, every time multiplied by `ratio`: where each mark is heard in the sound
// stretched that many times.
inline std::vector<std::pair<size_t, size_t>> mark_stretches(const Ping& ping, double ratio = 1) {
  std::vector<std::pair<size_t, size_t>> out;
  if (ping.marks.empty()) return out;
  std::vector<double> cuts;
  const auto& m = ping.marks;
  cuts.push_back(to_s(m.front().start) - 3 * ping.dot_s);
  for (size_t i = 1; i < m.size(); ++i) cuts.push_back((to_s(m[i - 1].end) + to_s(m[i].start)) / 2);
  cuts.push_back(to_s(m.back().end) + 3 * ping.dot_s);
  const auto at = [&](double s) {
    return static_cast<size_t>(std::max(0.0, s) * ping.rate * ratio);
  };
  for (size_t i = 0; i + 1 < cuts.size(); ++i) out.emplace_back(at(cuts[i]), at(cuts[i + 1]));
  return out;
}

// The characters sent entirely between `from_s` and `to_s`, with a blank where a word gap
// comes before one: what a decoder can be asked to read from that stretch.
inline std::string text_within(const Ping& ping, double from_s, double to_s) {
  std::string t;
  for (const PingChar& c : ping.chars) {
    if (c.start_s < from_s || c.end_s > to_s) continue;
    if (c.word_before && !t.empty()) t += ' ';
    t += c.c;
  }
  return t;
}

// The capture entries the DSR line gives for these marks: timer steps between successive
// changes, modulo 65 536, the first entry counted from `lead_s` before the first mark. Each change
// moves by a uniform random amount of up to `jitter` dots either way.
inline std::vector<uint16_t> line_entries(const std::vector<platform::Mark>& marks, double dot_s,
                                          double jitter, uint32_t seed, double lead_s = 0.02) {
  std::vector<double> changes;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-jitter, jitter);
  for (const auto& m : marks) {
    changes.push_back(to_s(m.start) + u(gen) * dot_s);
    changes.push_back(to_s(m.end) + u(gen) * dot_s);
  }
  std::vector<uint16_t> entries;
  double prev = changes.empty() ? 0 : changes.front() - lead_s;
  double prev_steps = std::round(prev * platform::kTimerStepsPerSecond);
  for (double c : changes) {
    const double steps = std::round(std::max(c, prev) * platform::kTimerStepsPerSecond);
    // The 16-bit count wraps, as in the capture: a space longer than 65 536 steps (27.5 ms)
    // reads short.
    entries.push_back(
        static_cast<uint16_t>(static_cast<int64_t>(std::max(steps - prev_steps, 1.0))));
    prev_steps = steps;
    prev = c;
  }
  return entries;
}

// Capture entries from a list of change times: timer steps since the previous change (the first
// one since `since`, when capture was armed), modulo 65 536 as the capture counts them.
inline std::vector<uint16_t> entries_from_changes(const std::vector<platform::Nanos>& changes,
                                                  platform::Nanos since = {}) {
  std::vector<uint16_t> entries;
  int64_t prev = platform::timer_steps_at(since);
  for (platform::Nanos c : changes) {
    const int64_t now = platform::timer_steps_at(c);
    entries.push_back(static_cast<uint16_t>(std::max<int64_t>(now - prev, 1)));
    prev = now;
  }
  return entries;
}

}  // namespace vela::testing
