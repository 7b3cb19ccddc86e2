// Benchmark of saving a receive period: the longest span (5 min and the second before it) at
// 16 and 48 kHz copied out of the sound ring, then written as FLAC and as WAV. Prints the time of
// each step, the size of each file and the ring's memory.
// Usage: bench_recording [FOLDER] (default /tmp; the files are removed afterwards).
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/recording_files.hpp"
#include "platform/common/sound_history.hpp"

using namespace vela;

namespace {

double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  std::printf("%-8s %-6s %10s %12s %10s %12s\n", "rate", "format", "copy ms", "write ms", "size MB",
              "real-time x");
  for (uint32_t rate : {16000U, 48000U}) {
    // Noise with a tone in it, as a receiver gives: the worst case for FLAC is plain noise.
    platform::SoundHistory ring(rate);
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0F, 0.05F);
    std::vector<float> block(rate / 100);
    const int blocks = 305 * 100;
    for (int b = 0; b < blocks; ++b) {
      for (size_t i = 0; i < block.size(); ++i) {
        const double t = static_cast<double>(b * block.size() + i) / rate;
        block[i] = noise(random) + 0.3F * static_cast<float>(std::sin(2 * M_PI * 1000 * t));
      }
      ring.append(block, std::chrono::milliseconds{10 * b});
    }
    std::vector<float> span;
    double start = cpu_ms();
    ring.copy(std::chrono::seconds{4}, std::chrono::seconds{305}, span);
    const double copy_ms = cpu_ms() - start;
    for (auto format : {app::RecordingFormat::flac, app::RecordingFormat::wav}) {
      const bool flac = format == app::RecordingFormat::flac;
      const std::string path = folder + "/vela_bench_recording" + (flac ? ".flac" : ".wav");
      std::string error;
      start = cpu_ms();
      if (!app::write_recording_sound(path, span, rate, format, {}, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
      const double write_ms = cpu_ms() - start;
      const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
      std::filesystem::remove(path);
      std::printf("%-8u %-6s %10.1f %12.1f %10.1f %12.0f\n", rate, flac ? "flac" : "wav", copy_ms,
                  write_ms, mb, 301000.0 / write_ms);
    }
    std::printf("ring of %u s at %u Hz: %.1f MB\n", platform::SoundHistory::kDefaultSeconds, rate,
                static_cast<double>(ring.capacity()) * 2 / 1e6);
  }
  std::printf("peak resident memory: %.1f MB\n", static_cast<double>(peak_rss_kb()) / 1024);
  return 0;
}
