// Benchmark of the time stretcher behind the slowed playback of sound: a keyed tone in noise,
// stretched block by block as the playback does it; prints for each ratio the pitch error, how
// much longer the sound and its marks are, how the edges and the marks' loudness fare, and the
// CPU time per second of stretched sound, with the goals beside them.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "platform/dsp/sound_at_rate.hpp"
#include "platform/dsp/time_stretcher.hpp"
#include "support/ping_sound.hpp"
#include "support/tone_pitch.hpp"

using namespace vela;

namespace {

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The tone's energy in each stretch of samples, summed over the dots and over the dashes.
std::pair<double, double> dot_dash_energy(const std::vector<float>& sound,
                                          const testing::Ping& ping, double hz, double window_s,
                                          const std::vector<std::pair<size_t, size_t>>& stretches) {
  const std::vector<double> power = testing::tone_power(sound, ping.rate, hz, window_s);
  double dots = 0, dashes = 0;
  for (size_t i = 0; i < stretches.size(); ++i) {
    const bool dash = testing::to_s(ping.marks[i].end - ping.marks[i].start) > 2 * ping.dot_s;
    for (size_t k = stretches[i].first; k < std::min(stretches[i].second, power.size()); ++k) {
      (dash ? dashes : dots) += power[k];
    }
  }
  return {dots, dashes};
}

struct Figures {
  double pitch_error_pct;
  double spread_error_pct;  // the distance between the centres of energy of the two halves
  int64_t samples_short;    // ratio times the samples in, less the samples out
  double marks_error_pct;   // the marks' centres, how much farther apart than ratio times
  double median_offset_ms;  // a mark's centre from ratio times its place in the sound
  double worst_offset_ms;
  double rise_added_ms;  // how much longer a mark takes to rise than ratio times its rise
  double dot_dash_db;    // the dots' loudness against the dashes', as against the sound's
  double cpu_per_output_s;
};

Figures measure(const testing::Ping& ping, double ratio) {
  platform::TimeStretcher stretcher(ping.rate, ratio);
  const size_t block = ping.rate / 100;  // the playback's 10 ms steps
  std::vector<float> out;
  const double t0 = cpu_seconds();
  std::span<const float> in(ping.samples);
  while (!in.empty()) {
    const size_t n = std::min(block, in.size());
    stretcher.feed(in.first(n), n == in.size(), out);
    in = in.subspan(n);
  }
  const double cpu = cpu_seconds() - t0;
  Figures f{};
  const double in_pitch = testing::tone_pitch(ping.samples, ping.rate);
  const double out_pitch = testing::tone_pitch(out, ping.rate);
  f.pitch_error_pct = 100.0 * (out_pitch - in_pitch) / in_pitch;
  const double want = testing::tone_spread_s(ping.samples, ping.rate, in_pitch, 0.002) * ratio;
  const double got = testing::tone_spread_s(out, ping.rate, in_pitch, 0.002 * ratio);
  f.spread_error_pct = 100.0 * (got - want) / want;
  f.samples_short =
      std::llround(static_cast<double>(ping.samples.size()) * ratio) - std::ssize(out);

  // The marks as the ear takes them: where each one's centre falls, and how sharply it starts.
  const auto stretches = testing::mark_stretches(ping);
  const auto stretched = testing::mark_stretches(ping, ratio);
  const auto in_marks = testing::marks_heard(ping.samples, ping.rate, in_pitch, 0.002, stretches);
  const auto out_marks = testing::marks_heard(out, ping.rate, in_pitch, 0.002 * ratio, stretched);
  f.marks_error_pct = 100.0 * (testing::centres_slope(in_marks, out_marks) / ratio - 1);
  std::vector<double> offsets, added;
  for (size_t i = 0; i < in_marks.size(); ++i) {
    offsets.push_back(std::fabs(out_marks[i].centre - in_marks[i].centre * ratio));
    added.push_back(out_marks[i].rise - in_marks[i].rise * ratio);
  }
  const double ms = 1e3 / ping.rate;
  f.median_offset_ms = median(offsets) * ms;
  f.worst_offset_ms = *std::max_element(offsets.begin(), offsets.end()) * ms;
  f.rise_added_ms = median(added) * ms;
  const auto [dots_in, dashes_in] = dot_dash_energy(ping.samples, ping, in_pitch, 0.002, stretches);
  const auto [dots_out, dashes_out] =
      dot_dash_energy(out, ping, in_pitch, 0.002 * ratio, stretched);
  f.dot_dash_db = 10 * std::log10((dots_out / dashes_out) / (dots_in / dashes_in));
  const double out_s = static_cast<double>(out.size()) / ping.rate;
  f.cpu_per_output_s = out_s > 0 ? cpu / out_s : 0;
  return f;
}

testing::Ping keyed_ping(double hz, uint32_t rate = 48000) {
  testing::PingParams p;
  p.rate = rate;
  p.text = "CQ F6ABC";
  p.tone_hz = hz;
  p.snr_db = 10;
  p.edge_s = 0.001;
  p.seed = static_cast<uint32_t>(hz);
  return testing::make_ping(p);
}

// The energy-spread length of the sound against that of the same sound with its dots `db`
// quieter and nothing moved, in per cent: what the loudness of the marks alone does to it.
double spread_moved_by_dots(const testing::Ping& ping, double db) {
  testing::Ping quieter = ping;
  const auto gain = static_cast<float>(std::pow(10.0, db / 20));
  for (const auto& m : ping.marks) {
    if (testing::to_s(m.end - m.start) > 2 * ping.dot_s) continue;
    const auto from = static_cast<size_t>(testing::to_s(m.start) * ping.rate);
    const auto to =
        std::min(quieter.samples.size(), static_cast<size_t>(testing::to_s(m.end) * ping.rate));
    for (size_t k = from; k < to; ++k) quieter.samples[k] *= gain;
  }
  const double pitch = testing::tone_pitch(ping.samples, ping.rate);
  const double before = testing::tone_spread_s(ping.samples, ping.rate, pitch, 0.002);
  const double after = testing::tone_spread_s(quieter.samples, ping.rate, pitch, 0.002);
  return 100.0 * (after - before) / before;
}

}  // namespace

int main(int argc, char** argv) {
  // The largest ratio to measure; past the stretcher's own bound the ratio it uses is shown.
  const int top = argc > 1 ? std::atoi(argv[1]) : 20;
  std::printf("time stretcher: keyed tone at 1000 letters/min, 10 dB SNR in 2.5 kHz, 48 kHz\n");
  std::printf("goals: pitch error under 1 %%, sound and marks dee times as long within 1 %%\n");
  std::printf(
      "short: samples missing from dee times the sound; marks_err%%: how much farther apart the\n"
      "marks' centres are than dee times (slope through them); offset: a mark's centre from dee\n"
      "times its place, median and worst; rise+: how much longer a mark takes to rise (20-80 %%)\n"
      "than dee times; dot/dash: the dots' energy against the dashes', against the sound's;\n"
      "spread%%: the distance between the centres of the tone's energy in the two halves, which\n"
      "the dots' loudness moves as well as their places\n");
  std::printf("%5s %4s %6s %10s %6s %10s %7s %7s %7s %9s %8s %10s\n", "tone", "dee", "ratio",
              "pitch_err%", "short", "marks_err%", "off_ms", "worst", "rise+ms", "dot/dash",
              "spread%", "cpu_s/out_s");
  double worst_pitch = 0, worst_marks = 0, worst_spread = 0;
  int64_t worst_short = 0;
  for (double hz : {600.0, 1000.0, 2000.0}) {
    const testing::Ping ping = keyed_ping(hz);
    for (int dee = 1; dee <= top; ++dee) {
      const Figures f = measure(ping, dee);
      const double used = std::min<double>(dee, platform::TimeStretcher::kMaxRatio);
      worst_pitch = std::max(worst_pitch, std::fabs(f.pitch_error_pct));
      worst_marks = std::max(worst_marks, std::fabs(f.marks_error_pct));
      worst_spread = std::max(worst_spread, std::fabs(f.spread_error_pct));
      worst_short = std::max(worst_short, std::abs(f.samples_short));
      std::printf("%5.0f %4d %6.1f %10.3f %6lld %10.3f %7.1f %7.1f %7.1f %6.1f dB %8.3f %10.4f\n",
                  hz, dee, used, f.pitch_error_pct, static_cast<long long>(f.samples_short),
                  f.marks_error_pct, f.median_offset_ms, f.worst_offset_ms, f.rise_added_ms,
                  f.dot_dash_db, f.spread_error_pct, f.cpu_per_output_s);
    }
  }
  std::printf(
      "worst: pitch %.3f %% (goal < 1 %%), samples short %lld, marks' spacing %.3f %% (goal < 1 "
      "%%); energy spread %.3f %%\n",
      worst_pitch, static_cast<long long>(worst_short), worst_marks, worst_spread);
  std::printf("energy spread of the unstretched sound with its dots 2 dB quieter, nothing moved:");
  for (double hz : {600.0, 1000.0, 2000.0}) {
    std::printf(" %.3f %% at %.0f Hz%s", spread_moved_by_dots(keyed_ping(hz), -2), hz,
                hz < 2000 ? "," : "\n");
  }
  // Sound captured at a lower rate, stretched at its own rate or brought to 48 kHz first, as the
  // playback does.
  std::printf(
      "captured at 8 or 16 kHz: marks_err%%, median and worst offset in ms, stretched at\n"
      "the capture's rate | brought to 48 kHz first\n");
  for (uint32_t rate : {8000u, 16000u}) {
    for (double hz : {600.0, 2000.0}) {
      const testing::Ping low = keyed_ping(hz, rate);
      testing::Ping high = low;
      high.samples = platform::sound_at_rate(low.samples, rate, 48000);
      high.rate = 48000;
      for (int dee : {5, 12, 20}) {
        if (dee > top) continue;
        const Figures a = measure(low, dee), b = measure(high, dee);
        std::printf("%6u Hz %5.0f Hz dee %2d: %7.3f %6.1f %6.1f | %7.3f %6.1f %6.1f\n", rate, hz,
                    dee, a.marks_error_pct, a.median_offset_ms, a.worst_offset_ms,
                    b.marks_error_pct, b.median_offset_ms, b.worst_offset_ms);
      }
    }
  }
  {
    // What bringing the longest span to 48 kHz costs when the playback starts.
    const std::vector<float> span(100 * 8000, 0.1f);
    const double t0 = cpu_seconds();
    const std::vector<float> up = platform::sound_at_rate(span, 8000, 48000);
    std::printf("100 s captured at 8 kHz brought to 48 kHz: %.0f ms of CPU (%zu samples)\n",
                (cpu_seconds() - t0) * 1e3, up.size());
  }
  // A move through the buffer starts the stretch anew: what one restart costs.
  platform::TimeStretcher stretcher(48000, 5);
  const double t0 = cpu_seconds();
  constexpr int kRestarts = 20;
  for (int i = 0; i < kRestarts; ++i) stretcher.restart();
  std::printf("restart (a move through the buffer): %.2f ms of CPU at 48 kHz\n",
              (cpu_seconds() - t0) * 1e3 / kRestarts);
  return 0;
}
