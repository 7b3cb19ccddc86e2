// Benchmark of the audio receive path: CPU cost of the comparator per second of audio at the
// usual rates, and the timing error of its changes against the true zero crossings.
#include "platform/dsp/comparator.hpp"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../tests/support/soundcard_signals.hpp"
#include "app/radio_devices.hpp"
#include "platform/sim/sim_meteor_station.hpp"

namespace {

using namespace std::chrono_literals;
using vela::platform::Comparator;
using vela::platform::Mark;
using vela::platform::Nanos;
using vela::testing::KeyedTone;
using vela::testing::Rendered;
using vela::testing::to_s;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// HSCW text repeated with a second of noise between sendings, `total` long.
std::vector<Mark> text_every_few_seconds(Nanos total) {
  std::vector<Mark> marks;
  Nanos length;
  const auto one = vela::morse_marks("QQ1QQ QQ0QQ 26 26", 6ms, &length);
  for (Nanos start = 1s; start + length < total; start += length + 1s) {
    for (const Mark& m : one) marks.push_back({start + m.start, start + m.end});
  }
  return marks;
}

// The audio path as a capture thread runs it: 16-bit samples in 5 ms blocks, converted and
// compared.
void cost(uint32_t rate) {
  const Nanos total = 60s;
  KeyedTone k;
  k.rate = rate;
  k.snr_db = 20;
  const Rendered r = vela::testing::render_keyed(k, text_every_few_seconds(total), total);
  std::vector<int16_t> pcm(r.samples.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = static_cast<int16_t>(std::clamp(r.samples[i] * 32768.0f, -32768.0f, 32767.0f));
  }
  Comparator c(rate);
  const size_t block = rate / 200;
  std::vector<float> samples(block);
  std::vector<Nanos> changes;
  const double cpu0 = thread_cpu_seconds();
  for (size_t i = 0; i + block <= pcm.size(); i += block) {
    for (size_t j = 0; j < block; ++j) samples[j] = pcm[i + j] / 32768.0f;
    c.process(samples, Nanos{static_cast<int64_t>(i) * 1'000'000'000 / rate}, changes);
  }
  const double cpu = thread_cpu_seconds() - cpu0;
  std::printf(
      "  %5u Hz: %.2f %% of a core (%.1f ms of CPU per second of audio), %zu changes, "
      "decisions %.1f ms behind the newest sample\n",
      rate, 100.0 * cpu / to_s(total), 1e3 * cpu / to_s(total), changes.size(),
      std::chrono::duration<double, std::milli>(c.latency()).count());
}

// The simulated station of the default run: rendering its audio and comparing it.
void simulated_station() {
  vela::platform::sim::MeteorAudio audio(vela::app::simulated_sky(1));
  Comparator c(audio.rate());
  std::vector<float> block(audio.rate() / 100);
  std::vector<Nanos> changes;
  const int blocks = 6000;  // 60 s
  double render = 0, compare = 0;
  for (int b = 0; b < blocks; ++b) {
    const double t0 = thread_cpu_seconds();
    audio.render(block);
    const double t1 = thread_cpu_seconds();
    c.process(block, Nanos{int64_t{b} * 10'000'000}, changes);
    render += t1 - t0;
    compare += thread_cpu_seconds() - t1;
  }
  std::printf(
      "  simulated station at %u Hz: rendering %.2f %% of a core, comparator %.2f %%, "
      "%zu changes from %zu pings in 60 s\n",
      audio.rate(), 100.0 * render / 60, 100.0 * compare / 60, changes.size(),
      audio.pings().size());
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Each change against the nearest true zero crossing of the tone.
void timing(uint32_t rate, double hz, double snr_db, double edge_ms = 0) {
  const Nanos total = 60s;
  const auto marks = text_every_few_seconds(total);
  KeyedTone k;
  k.rate = rate;
  k.tone_hz = hz;
  k.snr_db = snr_db;
  k.edge_s = edge_ms * 1e-3;
  const Rendered r = vela::testing::render_keyed(k, marks, total);
  Comparator c(rate);
  const auto changes = vela::testing::compare(c, r.samples, rate / 200);
  if (edge_ms > 0) std::printf("  (keying shaped by %.1f ms raised-cosine edges)\n", edge_ms);
  std::vector<double> errors_us, inner_us;
  size_t off = 0;
  // Crossings at least 2 ms inside a mark, past the filter's transient at the edges.
  const auto inner = [&marks](double s) {
    const auto it = std::upper_bound(marks.begin(), marks.end(), s,
                                     [](double v, const Mark& m) { return v < to_s(m.start); });
    if (it == marks.begin()) return false;
    const Mark& m = *(it - 1);
    return s > to_s(m.start) + 2e-3 && s < to_s(m.end) - 2e-3;
  };
  for (Nanos t : changes) {
    const double s = to_s(t);
    const double e = vela::testing::to_nearest_crossing(r.crossings_s, s);
    if (e < 0.25 / hz) {
      errors_us.push_back(e * 1e6);
      if (inner(s)) inner_us.push_back(e * 1e6);
    } else {
      ++off;  // the filter's ringing just outside a mark
    }
  }
  const double matched = static_cast<double>(errors_us.size());
  std::printf(
      "  %5u Hz, tone %4.0f Hz, %2.0f dB: all changes p50 %.2f p90 %.2f p99 %.2f max %.1f us"
      " | 2 ms inside the marks p50 %.2f p90 %.2f p99 %.2f max %.1f us | %.1f %% of "
      "the true crossings found, %zu changes off the tone (edge ringing)\n",
      rate, hz, snr_db, percentile(errors_us, 0.5), percentile(errors_us, 0.9),
      percentile(errors_us, 0.99), percentile(errors_us, 1.0), percentile(inner_us, 0.5),
      percentile(inner_us, 0.9), percentile(inner_us, 0.99), percentile(inner_us, 1.0),
      100.0 * matched / static_cast<double>(r.crossings_s.size()), off);
}

// Share of the true zero crossings inside the marks that the comparator finds, for a tone
// whose SNR is counted in 2.5 kHz: keyed at a steady level, and as meteor pings (5 ms rise,
// exponential decay of 0.4 s, 30 % flutter at 12 Hz; the SNR at the ping's peak).
void share_found(double snr_db, bool meteor) {
  size_t truth = 0, found = 0, off = 0, in_noise_only = 0;
  double noise_s = 0;
  const int runs = meteor ? 12 : 1;
  for (int run = 0; run < runs; ++run) {
    const Nanos total = meteor ? 3s : 60s;
    std::vector<Mark> marks;
    if (meteor) {
      for (const Mark& m : vela::morse_marks("QQ1QQ QQ0QQ 26 26 QQ1QQ", 6ms)) {
        marks.push_back({m.start + 1s, m.end + 1s});
      }
    } else {
      marks = text_every_few_seconds(total);
    }
    KeyedTone k;
    k.snr_db = snr_db;
    k.snr_band_hz = 2500;
    k.seed = static_cast<uint32_t>(run + 1);
    if (meteor) {
      k.ping_s = 1.0;
      k.rise_s = 0.005;
      k.decay_s = 0.4;
      k.flutter_hz = 12;
      k.flutter_depth = 0.3;
    }
    const Rendered r = vela::testing::render_keyed(k, marks, total);
    Comparator c(k.rate);
    const auto changes = vela::testing::compare(c, r.samples, k.rate / 200);
    truth += r.crossings_s.size();
    // Noise alone: further than kQuiet from every mark, and past the comparator's warm-up.
    constexpr double kQuiet = 0.02;
    const double warm = to_s(vela::platform::ComparatorSettings{}.warm_up);
    double edge = warm;
    for (const Mark& m : marks) {
      noise_s += std::max(0.0, to_s(m.start) - kQuiet - edge);
      edge = std::max(edge, to_s(m.end) + kQuiet);
    }
    noise_s += std::max(0.0, to_s(total) - edge);
    const auto in_noise = [&](double s) {
      if (s < warm) return false;
      const auto it = std::upper_bound(marks.begin(), marks.end(), s + kQuiet,
                                       [](double v, const Mark& m) { return v < to_s(m.start); });
      return it == marks.begin() || s > to_s((it - 1)->end) + kQuiet;
    };
    for (Nanos t : changes) {
      if (vela::testing::to_nearest_crossing(r.crossings_s, to_s(t)) < 0.25 / k.tone_hz) {
        ++found;
      } else {
        ++off;
      }
      if (in_noise(to_s(t))) ++in_noise_only;
    }
  }
  std::printf(
      "  %-7s %4.0f dB in 2.5 kHz: %5.1f %% of the crossings in the marks found, %zu "
      "changes off them; %zu changes in %.0f s of noise alone (%.2f a second)\n",
      meteor ? "meteor" : "steady", snr_db,
      100.0 * static_cast<double>(found) / static_cast<double>(truth), off, in_noise_only, noise_s,
      static_cast<double>(in_noise_only) / noise_s);
}

// Changes in white noise alone, long enough to see rare false changes: several levels and rates.
void noise_alone() {
  size_t changes = 0;
  double seconds = 0;
  uint32_t seed = 1;
  for (uint32_t rate : {8000u, 16000u, 48000u}) {
    for (double rms : {0.02, 0.3}) {
      const Nanos total = 60s;
      Comparator c(rate);
      changes += vela::testing::compare(c, vela::testing::white_noise(rate, rms, total, seed++),
                                        rate / 200)
                     .size();
      seconds += to_s(total) - to_s(vela::platform::ComparatorSettings{}.warm_up);
    }
  }
  std::printf("  white noise alone at 8, 16 and 48 kHz: %zu changes in %.0f s (%.3f a second)\n",
              changes, seconds, static_cast<double>(changes) / seconds);
}

}  // namespace

int main() {
  std::printf("Comparator CPU cost (60 s of keyed tone at 20 dB in noise, 5 ms blocks):\n");
  for (uint32_t rate : {8000u, 16000u, 44100u, 48000u}) cost(rate);
  simulated_station();
  std::printf(
      "\nTiming error of the changes against the true zero crossings (SNR: tone power "
      "over the white noise's power across the whole band; hard keying unless said):\n");
  for (double snr : {10.0, 20.0, 30.0}) timing(48000, 1000, snr);
  timing(48000, 500, 20);
  timing(48000, 2000, 20);
  timing(48000, 730, 20);
  timing(8000, 1000, 20);
  timing(48000, 1000, 20, 1.0);
  std::printf("\nCrossings found at low signal-to-noise ratios (1000 Hz, 48 kHz):\n");
  for (bool meteor : {false, true}) {
    for (double snr : {20.0, 10.0, 6.0, 3.0}) share_found(snr, meteor);
  }
  noise_alone();
  return 0;
}
