// The bursts of an analysed sound file read for the operator: their sound taken again from the
// file, the Morse decoded, and the picture of each one.
#pragma once

#include <string>
#include <vector>

#include "app/ping_plot.hpp"
#include "app/sound_analysis.hpp"
#include "receiver/morse_decoder.hpp"

namespace vela::app {

// The sound of one burst, mono, at the rate the file is read at.
struct BurstSound {
  std::vector<float> samples;
  uint32_t rate = 0;
  double start_s = 0;  // time of samples[0] in the file
};

// A burst's sound is read from a little before its first change to a little after its last, at
// most this long: a tone that never stops is read in its first seconds only.
inline constexpr double kLongestBurstRead = 20.0;

// One pass over the file; on failure returns nothing more than it read and `sentence` says why.
std::vector<BurstSound> read_burst_sounds(const std::string& path,
                                          platform::linux_dev::ChannelUse use,
                                          const std::vector<SoundBurst>& bursts,
                                          std::string& sentence);

// The picture of a burst from its sound and its reading.
PingPicture picture_of(const BurstSound& sound, const DecodedBurst& reading);

// The file of the picture of burst `index` (0-based): PING.png, then PING-2.png, PING-3.png...
std::string picture_path(const std::string& first, size_t index);

}  // namespace vela::app
