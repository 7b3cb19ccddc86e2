// Benchmark of the slowed playback's sound: tones captured in timer steps, played back with the
// station's countdown arithmetic through the square-wave renderer; prints pitch and duration.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/linux/pcm_analysis.hpp"
#include "platform/linux/square_wave.hpp"
#include "platform/types.hpp"

using namespace vela::platform;
using namespace vela::platform::linux_dev;

namespace {

constexpr uint32_t kRate = 48000;
constexpr int16_t kAmp = 12000;

// Capture entries of a steady tone, as the capture handler stores them: the fall of the timer
// count between changes, modulo 65536. The first entry (from an earlier capture) is dropped.
std::vector<uint16_t> capture_tone(double hz, int changes) {
  const double half_ns = 1e9 / (2.0 * hz);
  const double t0 = 3.21e9;  // any start away from 0
  std::vector<uint16_t> entries;
  uint16_t old = timer_count_at(Nanos{std::llround(t0)});
  for (int k = 1; k <= changes; ++k) {
    const uint16_t now = timer_count_at(Nanos{std::llround(t0 + k * half_ns)});
    entries.push_back(static_cast<uint16_t>(old - now));
    old = now;
  }
  return entries;
}

struct Result {
  double pitch_error_pct;
  double worst_half_period_us;  // largest deviation of one played half-period from the tone's
  double duration_ratio;
  // The same played with each half-period rounded to whole samples on its own.
  double naive_pitch_error_pct;
  double naive_worst_half_period_us;
};

// The playback of every entry: dee half-periods of entry / dec countdown steps, each standing
// for dec timer steps, a flip after each (every entry sounds here: min below them all).
Result play(const std::vector<uint16_t>& entries, double hz, uint16_t dec, uint16_t dee) {
  SquareWaveRenderer r(kRate, kAmp);
  std::vector<int16_t> out;
  int64_t t = 0;
  int64_t naive_samples = 0;
  int64_t naive_flips = 0;
  double naive_worst = 0;
  const double expected_half = kRate / (2.0 * hz);
  int64_t captured = 0;
  for (uint16_t v : entries) {
    captured += v;
    const int64_t half = static_cast<int64_t>(v / dec) * dec;
    for (uint16_t rep = 0; rep < dee; ++rep) {
      t += half;
      r.advance_to(t, out);
      r.flip();
      const int64_t rounded =
          std::llround(static_cast<double>(half) * kRate / kTimerStepsPerSecond);
      naive_worst = std::max(naive_worst, std::abs(static_cast<double>(rounded) - expected_half));
      naive_samples += rounded;
      ++naive_flips;
    }
  }
  r.advance_to(t + 1000, out);
  const std::vector<double> flips = flip_times(out, kAmp);
  double worst = 0;
  for (size_t i = 1; i < flips.size(); ++i) {
    worst = std::max(worst, std::abs(flips[i] - flips[i - 1] - expected_half));
  }
  const double mean_half = (flips.back() - flips.front()) / static_cast<double>(flips.size() - 1);
  const double pitch = kRate / (2.0 * mean_half);
  const double naive_pitch =
      kRate / (2.0 * static_cast<double>(naive_samples) / static_cast<double>(naive_flips));
  return Result{100.0 * (pitch / hz - 1.0), worst / kRate * 1e6,
                static_cast<double>(t) / static_cast<double>(captured),
                100.0 * (naive_pitch / hz - 1.0), naive_worst / kRate * 1e6};
}

}  // namespace

int main() {
  std::printf("Slowed playback through the square-wave renderer (%u Hz samples)\n", kRate);
  std::printf(
      "Model: entry / dec countdown steps x dec timer steps, dee repeats, flip after each;\n"
      "capture of 2000 changes of a steady tone; pitch from the rendered flip times.\n"
      "naive: what rounding each half-period to whole samples on its own would give.\n\n");
  std::printf("%7s %4s %4s %12s %14s %10s | %16s %16s\n", "tone Hz", "dec", "dee", "pitch err %",
              "worst half us", "dur ratio", "naive pitch err %", "naive worst us");
  const double tones[] = {400, 700, 1000, 1100, 1350, 1750, 2000};
  const uint16_t decs[] = {1, 2, 3};
  const uint16_t dees[] = {1, 5, 20};
  for (double hz : tones) {
    const std::vector<uint16_t> entries = capture_tone(hz, 2000);
    for (uint16_t dec : decs) {
      for (uint16_t dee : dees) {
        const Result res = play(entries, hz, dec, dee);
        std::printf("%7.0f %4u %4u %12.4f %14.2f %10.4f | %16.4f %16.2f\n", hz, dec, dee,
                    res.pitch_error_pct, res.worst_half_period_us, res.duration_ratio,
                    res.naive_pitch_error_pct, res.naive_worst_half_period_us);
      }
    }
  }
  return 0;
}
