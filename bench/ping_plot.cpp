// Benchmark of the picture of a ping: the time to draw and write a 2 s burst at 48 kHz as a
// 1200 x 600 PNG. Usage: bench_ping_plot [OUT.png] (default /tmp/vela_ping.png, kept to look at).
#include "app/ping_plot.hpp"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "support/soundcard_signals.hpp"

using namespace vela;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "/tmp/vela_ping.png";
  // The simulated station's message at 1000 letters a minute (6 ms dots) on 1000 Hz, 3 dB above
  // the noise of the whole band, in a 2 s burst that starts 50 ms into it.
  const std::string text = "QQ1QQ QQ0QQ 26 26";
  std::vector<platform::Mark> marks;
  platform::Nanos length{};
  for (const auto& m : morse_marks(text, 6ms, &length))
    marks.push_back({m.start + 50ms, m.end + 50ms});
  testing::KeyedTone k;
  k.snr_db = 3;
  k.edge_s = 0.0005;
  const auto sound = testing::render_keyed(k, marks, 2s).samples;

  app::PingPicture p;
  p.samples = sound;
  p.rate = k.rate;
  p.start_s = 42.0;
  p.tone_hz = k.tone_hz;
  p.lpm = 1000;
  p.snr_db = k.snr_db;
  p.text = text;
  for (const auto& m : marks)
    p.marks.push_back({42.0 + testing::to_s(m.start), 42.0 + testing::to_s(m.end)});
  // One character per run of marks less than two dots apart; the fourth one unreadable.
  std::string letters;
  for (char c : text) {
    if (c != ' ') letters += c;
  }
  for (size_t i = 0; i < p.marks.size(); ++i) {
    if (i == 0 || p.marks[i].start_s - p.marks[i - 1].end_s > 0.012) {
      const char c = p.chars.size() == 3 ? '_' : letters[p.chars.size()];
      p.chars.push_back({p.marks[i].start_s, p.marks[i].end_s, c});
    }
    p.chars.back().end_s = p.marks[i].end_s;
  }

  // Processor time as well as wall time: on a busy machine the wall time says more about the
  // other programs than about the drawing.
  const auto cpu_ms = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
  };
  constexpr int kRuns = 5;
  double best_ms = 1e9, total_ms = 0;
  const double cpu_start = cpu_ms();
  for (int i = 0; i < kRuns; ++i) {
    std::string error;
    const auto t = Steady::now();
    if (!app::draw_ping(p, path, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(Steady::now() - t).count();
    best_ms = std::min(best_ms, ms);
    total_ms += ms;
  }
  std::printf(
      "ping picture, 2 s at 48 kHz, 1200 x 600: best %.1f ms, mean %.1f ms over %d runs, "
      "%.1f ms of processor time each\n",
      best_ms, total_ms / kRuns, kRuns, (cpu_ms() - cpu_start) / kRuns);
  std::printf("written to %s\n", path.c_str());
  return 0;
}
