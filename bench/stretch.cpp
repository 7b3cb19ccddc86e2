// Benchmark of the time stretcher behind the slowed playback of sound: a keyed tone in noise,
// stretched block by block as the playback does it; prints for each ratio the pitch error, the
// length error and the CPU time per second of stretched sound, with the goals beside them.
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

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

struct Figures {
  double pitch_error_pct;
  double length_error_pct;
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
  const double in_pitch = testing::tone_pitch(ping.samples, ping.rate);
  const double out_pitch = testing::tone_pitch(out, ping.rate);
  // The length is that of the keyed text as heard in the stretched sound (the spread of the
  // tone's energy), not merely the number of samples out.
  const double want = testing::tone_spread_s(ping.samples, ping.rate, in_pitch, 0.002) * ratio;
  const double got = testing::tone_spread_s(out, ping.rate, in_pitch, 0.002 * ratio);
  const double out_s = static_cast<double>(out.size()) / ping.rate;
  return {100.0 * (out_pitch - in_pitch) / in_pitch, 100.0 * (got - want) / want,
          out_s > 0 ? cpu / out_s : 0};
}

}  // namespace

int main(int argc, char** argv) {
  // The largest ratio to measure; past the stretcher's own bound the ratio it uses is shown.
  const int top = argc > 1 ? std::atoi(argv[1]) : 20;
  std::printf("time stretcher: keyed tone at 1000 letters/min, 10 dB SNR in 2.5 kHz, 48 kHz\n");
  std::printf("goals: pitch error under 1 %%, length dee times within 1 %%\n");
  std::printf(
      "(length: the spread in time of the tone's energy, as heard in the stretched sound)\n");
  std::printf("%6s %5s %8s %12s %12s %16s\n", "tone", "dee", "ratio", "pitch_err%", "length_err%",
              "cpu_s/output_s");
  double worst_pitch = 0, worst_length = 0;
  for (double hz : {600.0, 1000.0, 2000.0}) {
    testing::PingParams p;
    p.text = "CQ F6ABC";
    p.tone_hz = hz;
    p.snr_db = 10;
    p.edge_s = 0.001;
    p.seed = static_cast<uint32_t>(hz);
    const testing::Ping ping = testing::make_ping(p);
    for (int dee = 1; dee <= top; ++dee) {
      const Figures f = measure(ping, dee);
      const double used = std::min<double>(dee, platform::TimeStretcher::kMaxRatio);
      worst_pitch = std::max(worst_pitch, std::fabs(f.pitch_error_pct));
      worst_length = std::max(worst_length, std::fabs(f.length_error_pct));
      std::printf("%6.0f %5d %8.1f %12.3f %12.3f %16.4f\n", hz, dee, used, f.pitch_error_pct,
                  f.length_error_pct, f.cpu_per_output_s);
    }
  }
  std::printf("worst: pitch %.3f %% (goal < 1 %%), length %.3f %% (goal < 1 %%)\n", worst_pitch,
              worst_length);
  // A move through the buffer starts the stretch anew: what one restart costs.
  platform::TimeStretcher stretcher(48000, 5);
  const double t0 = cpu_seconds();
  constexpr int kRestarts = 20;
  for (int i = 0; i < kRestarts; ++i) stretcher.restart();
  std::printf("restart (a move through the buffer): %.2f ms of CPU at 48 kHz\n",
              (cpu_seconds() - t0) * 1e3 / kRestarts);
  return 0;
}
