// Analysis of a sound file: comparator, capture entries, tone estimate, bursts, and the report.
#include "app/sound_analysis.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/dsp/comparator.hpp"
#include "platform/linux/sound_file_source.hpp"
#include "platform/station_exit.hpp"
#include "platform/types.hpp"

namespace vela::app {

using platform::Comparator;
using platform::kTimerStepsPerSecond;
using platform::Nanos;
using platform::timer_count_at;
using platform::timer_steps_duration;
using platform::linux_dev::SoundFileSource;

namespace {

// Capture entries of tones from about 300 Hz up: half-periods shorter than this many steps.
constexpr uint16_t kLongestHalfPeriod = 4000;

double seconds_of(Nanos t) {
  return std::chrono::duration<double>(t).count();
}

}  // namespace

std::optional<SoundAnalysis> analyse_sound_file(const std::string& path, std::string& sentence) {
  auto source = SoundFileSource::open(path, nullptr, sentence);
  if (!source) return std::nullopt;
  SoundAnalysis a;
  a.path = path;
  a.rate = source->rate();
  a.channels = source->channels();
  a.seconds = static_cast<double>(source->frames()) / a.rate;

  Comparator comparator(a.rate);
  std::vector<float> block;
  std::vector<Nanos> changes;
  Nanos first{0};
  while (source->read(block, first)) comparator.process(block, first, changes);
  a.changes = changes.size();

  // The capture's arithmetic: the timer count at each change, and the count's fall since the
  // previous change, modulo one turn.
  std::vector<uint16_t> half_periods;
  uint16_t previous = 0;
  for (size_t i = 0; i < changes.size(); ++i) {
    const uint16_t count = timer_count_at(changes[i]);
    const auto entry = static_cast<uint16_t>(previous - count);
    previous = count;
    // A long silence wraps the count: only an entry whose real interval is short is a
    // half-period.
    if (i > 0 && changes[i] - changes[i - 1] < timer_steps_duration(kLongestHalfPeriod) &&
        entry > 0) {
      half_periods.push_back(entry);
    }
  }
  if (!half_periods.empty()) {
    const auto mid = half_periods.begin() + static_cast<std::ptrdiff_t>(half_periods.size() / 2);
    std::nth_element(half_periods.begin(), mid, half_periods.end());
    a.tone_hz = static_cast<double>(kTimerStepsPerSecond) / (2.0 * *mid);
  }

  for (size_t i = 0; i < changes.size(); ++i) {
    const double t = seconds_of(changes[i]);
    if (a.bursts.empty() || t - a.bursts.back().end_s > kBurstGapSeconds) {
      a.bursts.push_back({t, t, 0});
    }
    a.bursts.back().end_s = t;
    ++a.bursts.back().changes;
  }
  return a;
}

std::string format_analysis(const SoundAnalysis& a) {
  std::string out;
  char line[200];
  std::snprintf(line, sizeof line, "Fichier : %s (%u Hz, %d voie%s, %.3f s)\n", a.path.c_str(),
                a.rate, a.channels, a.channels > 1 ? "s" : "", a.seconds);
  out += line;
  std::snprintf(line, sizeof line, "Changements : %llu\n",
                static_cast<unsigned long long>(a.changes));
  out += line;
  if (a.tone_hz > 0) {
    std::snprintf(line, sizeof line, "Tonalité estimée : %.1f Hz\n", a.tone_hz);
  } else {
    std::snprintf(line, sizeof line, "Tonalité estimée : aucune (pas de tonalité reçue)\n");
  }
  out += line;
  std::snprintf(line, sizeof line, "Salves : %zu (séparées par plus de %.1f s)\n", a.bursts.size(),
                kBurstGapSeconds);
  out += line;
  for (size_t i = 0; i < a.bursts.size(); ++i) {
    const SoundBurst& b = a.bursts[i];
    std::snprintf(line, sizeof line, "  %zu : de %.3f s à %.3f s (%.0f ms), %llu changements\n",
                  i + 1, b.start_s, b.end_s, (b.end_s - b.start_s) * 1e3,
                  static_cast<unsigned long long>(b.changes));
    out += line;
  }
  return out;
}

int analyse(const std::string& path) {
  std::string sentence;
  const auto analysis = analyse_sound_file(path, sentence);
  if (!analysis) {
    std::fprintf(stderr, "vela : %s\n", sentence.c_str());
    return platform::kExitDeviceError;
  }
  std::fputs(format_analysis(*analysis).c_str(), stdout);
  return 0;
}

}  // namespace vela::app
