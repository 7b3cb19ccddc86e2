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
  // A live source is compared from the start; a recording (`from_armed`) only once the
  // station first arms the line, after its calibration, so that none of it is lost.
  explicit AudioReceiveLine(std::unique_ptr<AudioSource> source, ComparatorSettings settings = {},
                            bool from_armed = false)
      : feed_(
            std::move(source), [this](const LineChange& c) { deliver(c); }, std::move(settings),
            from_armed),
        recording_(from_armed) {}

  void set_interrupt_enable(uint8_t ier) override {
    LineDispatch::set_interrupt_enable(ier);
    if (armed()) feed_.start();
  }
  void set_irq_masked(bool masked) override {
    LineDispatch::set_irq_masked(masked);
    if (armed()) feed_.start();
  }

  // Changes found so far (delivered or not).
  uint64_t changes() const { return feed_.changes(); }
  // One sentence for the operator when the audio ended or failed; empty while all is well.
  std::string status() const { return feed_.status(); }
  // "fin du fichier" once a recording has played to its end (or failed), "son interrompu" when
  // a live source stopped; one atomic load while the source runs.
  const char* ended_notice() const override {
    if (!feed_.ended()) return nullptr;
    return recording_ ? "fin du fichier" : "son interrompu";
  }
  // How long after a change it is delivered at most (see AudioLineFeed::lag).
  Nanos lag() const { return feed_.lag(); }
  // The sound behind the line, for saving or playing back what a capture covered.
  ReceivedSound& sound() { return feed_.sound(); }

 private:
  AudioLineFeed feed_;
  const bool recording_;
};

}  // namespace vela::platform
