// Benchmark of vela --analyse on long recordings: peak memory and speed for files of
// increasing length of keyed tone, which must not change the memory taken.
#include <sndfile.h>
#include <sys/resource.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "app/sound_analysis.hpp"
#include "morse/morse_marks.hpp"
#include "support/soundcard_files.hpp"

namespace {

using namespace std::chrono_literals;
using vela::platform::Mark;
using vela::platform::Nanos;

double seconds_of(Nanos t) {
  return std::chrono::duration<double>(t).count();
}

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// `minutes` of a text keyed without a break at 1000 letters a minute on 1000 Hz in noise, 8 kHz
// 16-bit, written a block at a time so that the file's length costs no memory here.
bool write_keyed(const std::string& path, int minutes) {
  constexpr int kRate = 8000;
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) return false;
  Nanos length;
  const auto marks = vela::morse_marks("QQ1QQ QQ0QQ 26 26 ", 6ms, &length);
  const double cycle = seconds_of(length);
  std::vector<float> block(kRate);
  std::mt19937 gen(1);
  std::normal_distribution<double> noise(0.0, 0.02);
  for (int64_t second = 0; second < int64_t{minutes} * 60; ++second) {
    for (int i = 0; i < kRate; ++i) {
      const double t = static_cast<double>(second) + static_cast<double>(i) / kRate;
      const double in = std::fmod(t, cycle);
      bool keyed = false;
      for (const Mark& m : marks)
        keyed = keyed || (in >= seconds_of(m.start) && in < seconds_of(m.end));
      const double tone = keyed ? 0.3 * std::sin(2.0 * std::numbers::pi * 1000.0 * t) : 0.0;
      block[static_cast<size_t>(i)] = static_cast<float>(tone + noise(gen));
    }
    sf_writef_float(f, block.data(), kRate);
  }
  sf_close(f);
  return true;
}

}  // namespace

int main() {
  vela::testing::TempDir dir;
  std::printf("vela --analyse on keyed tone without a break (8 kHz, 16-bit):\n");
  for (int minutes : {2, 10, 40}) {
    const std::string path = dir.file("keyed_" + std::to_string(minutes) + ".wav");
    if (!write_keyed(path, minutes)) {
      std::printf("  cannot write %s\n", path.c_str());
      return 1;
    }
    std::string sentence;
    const double cpu0 = cpu_seconds();
    const auto a = vela::app::analyse_sound_file(path, sentence);
    const double cpu = cpu_seconds() - cpu0;
    if (!a) {
      std::printf("  %s\n", sentence.c_str());
      return 1;
    }
    std::printf(
        "  %3d min: %llu changes in %zu burst(s), %.1f s of CPU (%.0fx real time), peak memory "
        "of the process so far %.1f MB\n",
        minutes, static_cast<unsigned long long>(a->changes), a->bursts.size(), cpu,
        minutes * 60.0 / cpu, static_cast<double>(peak_rss_kb()) / 1024.0);
  }
  return 0;
}
