// The receive line fed by audio: the sound card, a sound file or the simulated station, through
// the comparator, delivered to the installed handler like the port's DSR interrupt.
#pragma once

#include <memory>
#include <string>

#include "platform/audio_source.hpp"
#include "platform/common/audio_line_feed.hpp"
#include "platform/common/line_dispatch.hpp"

namespace vela::platform {

class AudioReceiveLine : public LineDispatch {
 public:
  explicit AudioReceiveLine(std::unique_ptr<AudioSource> source, ComparatorSettings settings = {})
      : feed_(
            std::move(source), [this](const LineChange& c) { deliver(c); }, std::move(settings)) {}

  // Changes found so far (delivered or not).
  uint64_t changes() const { return feed_.changes(); }
  // One sentence for the operator when the audio ended or failed; empty while all is well.
  std::string status() const { return feed_.status(); }

 private:
  AudioLineFeed feed_;
};

}  // namespace vela::platform
