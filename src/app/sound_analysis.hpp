// The analysis of a sound file for the operator: the file run through the comparator and the
// capture arithmetic, with the number of changes, the tone's frequency and the bursts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vela::app {

struct SoundBurst {
  double start_s = 0;  // first change, seconds from the start of the file
  double end_s = 0;    // last change
  uint64_t changes = 0;
};

struct SoundAnalysis {
  std::string path;
  uint32_t rate = 0;
  int channels = 0;
  double seconds = 0;
  uint64_t changes = 0;
  // From the capture entries (timer steps between changes) that are half-periods of a tone;
  // 0 without any.
  double tone_hz = 0;
  std::vector<SoundBurst> bursts;
};

// Changes more than this far apart belong to two bursts.
inline constexpr double kBurstGapSeconds = 0.5;

// Reads the whole file; on failure returns nothing and `sentence` says which file and why.
std::optional<SoundAnalysis> analyse_sound_file(const std::string& path, std::string& sentence);
// The report, in French, one fact a line.
std::string format_analysis(const SoundAnalysis& a);
// vela --analyse: the report on standard output, or the sentence on standard error and
// status 2.
int analyse(const std::string& path);

}  // namespace vela::app
