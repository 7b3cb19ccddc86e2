// Reading the bursts of a sound file again for the decoder and the pictures.
#include "app/burst_reading.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

namespace vela::app {

namespace {

// Margin read on either side of a burst's changes: the tone's rise and fall, and the quiet the
// decoder needs to see around the first and last characters.
constexpr double kMargin = 0.15;

}  // namespace

// Every burst gets one BurstSound, in the order of `bursts`, filled as the file's blocks go by. A
// burst whose window the file never reaches keeps no samples and rate 0. When the file does not
// open, the result is empty instead.
std::vector<BurstSound> read_burst_sounds(const std::string& path,
                                          platform::linux_dev::ChannelUse use,
                                          const std::vector<SoundBurst>& bursts,
                                          std::string& sentence) {
  std::vector<BurstSound> sounds(bursts.size());
  auto source = platform::linux_dev::SoundFileSource::open(path, nullptr, sentence, use);
  if (!source) return {};
  std::vector<float> block;
  platform::Nanos first{0};
  while (source->read(block, first)) {
    const double rate = source->rate();
    const double block_start = std::chrono::duration<double>(first).count();
    const double block_end = block_start + static_cast<double>(block.size()) / rate;
    bool all_done = true;
    for (size_t i = 0; i < bursts.size(); ++i) {
      // A burst from 2.0 s to 2.5 s is read from 1.85 s to 2.65 s; the window never starts before
      // 0 and is at most kLongestBurstRead long.
      const double from = std::max(0.0, bursts[i].start_s - kMargin);
      const double to = std::min(bursts[i].end_s + kMargin, from + kLongestBurstRead);
      if (block_end > to) continue;
      all_done = false;
      if (block_end <= from) continue;
      BurstSound& s = sounds[i];
      if (s.samples.empty()) {
        s.rate = source->rate();
        s.start_s = std::max(from, block_start);
      }
      // At 8000 Hz, a 4096-sample block starting at 1.0 s, with the window from 1.25 s to 2.0 s,
      // gives lo = 2000 and hi = min(4096, 8000) = 4096.
      const auto lo = static_cast<size_t>(std::max(0.0, std::ceil((from - block_start) * rate)));
      const auto hi = std::min(block.size(), static_cast<size_t>((to - block_start) * rate));
      if (lo < hi) s.samples.insert(s.samples.end(), block.begin() + lo, block.begin() + hi);
    }
    // Stops once every window ends before this block does, and at once when there are no bursts.
    if (all_done) break;
  }
  source->stop();
  return sounds;
}

PingPicture picture_of(const BurstSound& sound, const DecodedBurst& reading) {
  PingPicture p;
  p.samples = sound.samples;
  p.rate = sound.rate;
  p.start_s = sound.start_s;
  p.tone_hz = reading.tone_hz;
  p.lpm = reading.lpm;
  p.snr_db = reading.snr_db;
  p.text = reading.text;
  // Keyed by character index, so all elements of one character merge into one span from earliest
  // start to latest end, and chars come out in text order. An element past the text gives a mark
  // only.
  std::map<size_t, PlotChar> chars;
  for (const DecodedElement& e : reading.elements) {
    const double start = sound.start_s + e.start_s, end = sound.start_s + e.end_s;
    p.marks.push_back({start, end});
    if (e.char_index >= reading.text.size()) continue;
    auto [it, fresh] =
        chars.try_emplace(e.char_index, PlotChar{start, end, reading.text[e.char_index]});
    if (!fresh) {
      it->second.start_s = std::min(it->second.start_s, start);
      it->second.end_s = std::max(it->second.end_s, end);
    }
  }
  for (const auto& [index, c] : chars) p.chars.push_back(c);
  return p;
}

std::string picture_path(const std::string& first, size_t index) {
  if (index == 0) return first;
  const size_t dot = first.rfind('.');
  const size_t slash = first.rfind('/');
  // Only a dot after the last slash begins an extension: ping.png with index 1 gives ping-2.png,
  // and run.d/ping with index 2 gives run.d/ping-3.
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = has_ext ? first.substr(0, dot) : first;
  const std::string ext = has_ext ? first.substr(dot) : "";
  return stem + "-" + std::to_string(index + 1) + ext;
}

}  // namespace vela::app
