// The analysis of a sound file for the operator: the file streamed through the comparator and
// the capture arithmetic, with the number of changes, the tone's frequency and each burst's
// start, length, pitch, signal-to-noise ratio and speed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dsp/burst_finder.hpp"
#include "platform/linux/sound_file_source.hpp"
#include "receiver/morse_decoder.hpp"

namespace vela::app {

struct SoundBurst : platform::Burst {
  // The burst's samples in the file, at the file's own rate: [first_frame, end_frame).
  int64_t first_frame = 0;
  int64_t end_frame = 0;
  // The Morse read from the burst's sound (empty text when nothing could be read).
  DecodedBurst reading;
};

struct SoundAnalysis {
  std::string path;
  uint32_t rate = 0;  // the file's
  int channels = 0;
  std::string channel;  // which one was heard (SoundFileSource::channel_text)
  double seconds = 0;
  uint64_t changes = 0;
  // From the capture entries (timer steps between changes) that are half-periods of a tone;
  // 0 without any.
  double tone_hz = 0;
  std::vector<SoundBurst> bursts;
};

using platform::kBurstGapSeconds;

// Streams the whole file (twice: its first seconds measure the noise floor, so that a ping at
// its very start is found), in memory that does not grow with its length. On failure returns
// nothing and `sentence` says which file and why.
std::optional<SoundAnalysis> analyse_sound_file(
    const std::string& path, std::string& sentence,
    platform::linux_dev::ChannelUse use = platform::linux_dev::ChannelUse::kMix);

// The report, in French, one fact a line.
std::string format_analysis(const SoundAnalysis& a);
// For scripts: a header line "start_s\tlength_ms\ttone_hz\tsnr_db\tlpm\ttext", then one line a
// burst.
std::string format_analysis_tsv(const SoundAnalysis& a);

enum class AnalysisFormat { kText, kTsv };
// Reads the Morse of each burst from the file's sound into its `reading`; false with the
// sentence when the file cannot be read again. `go_on`, when given, is asked before each
// burst: false stops there (a program that is stopping).
bool read_bursts(SoundAnalysis& a, platform::linux_dev::ChannelUse use, std::string& sentence,
                 const std::string& plot, std::vector<std::string>& pictures,
                 const std::function<bool()>& go_on = {});

// vela --analyse: the report on standard output, or the sentence on standard error and
// status 2. With `plot`, the picture of each burst is written too (PLOT, PLOT-2...).
int analyse(const std::string& path, AnalysisFormat format = AnalysisFormat::kText,
            platform::linux_dev::ChannelUse use = platform::linux_dev::ChannelUse::kMix,
            const std::string& plot = "");

}  // namespace vela::app
