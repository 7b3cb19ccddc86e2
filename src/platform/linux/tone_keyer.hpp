// The keying line doubled by a tone on the sound card: a modem-control decorator that forwards
// every write to the real port and keys a tone from the times of the DTR edges.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "platform/dsp/keyed_tone.hpp"
#include "platform/linux/pcm_sink.hpp"
#include "platform/modem_control.hpp"

namespace vela::platform::linux_dev {

struct ToneKeyerTiming {
  // The tone is rendered this far behind the clock, so that an edge always reaches the
  // renderer before its time is rendered. The tone lags the keying line by this much plus the
  // sound device's buffer: a fixed lag, the same for every edge.
  Nanos render_delay = std::chrono::milliseconds{10};
  Nanos tick = std::chrono::milliseconds{5};
  unsigned device_latency_us = 30000;
};

class ToneKeyer : public ModemControl {
 public:
  // Opens the ALSA playback device `device` for the tone. On failure returns null and
  // `sentence` says which device and why.
  static std::unique_ptr<ToneKeyer> open(ModemControl& port, Clock& clock,
                                         const std::string& device, std::string& sentence,
                                         KeyedToneSettings tone = {}, ToneKeyerTiming timing = {});
  // With a given sink. Without the render thread, render_due() is called by hand (tests on
  // virtual time).
  ToneKeyer(ModemControl& port, Clock& clock, std::unique_ptr<PcmSink> sink, KeyedToneSettings tone,
            ToneKeyerTiming timing, bool render_thread);
  // Keys the tone up and stops the render thread.
  ~ToneKeyer() override;
  ToneKeyer(const ToneKeyer&) = delete;
  ToneKeyer& operator=(const ToneKeyer&) = delete;

  // Forwards to the port, then keys the tone on a change of DTR, at the time of the write.
  // When the port throws, the tone is keyed up before the error goes on.
  void write_mcr(uint8_t value) override;

  // Renders the tone up to now - render_delay and hands it to the sink.
  void render_due();
  // One sentence when the sound device failed during the run (the keying line goes on).
  std::string status() const;
  // The renderer's time origin (for tests: sample k stands for origin + k / rate).
  Nanos origin() const { return renderer_.origin(); }

 private:
  void render_loop();
  void render(bool to_the_end);

  ModemControl& port_;
  Clock& clock_;
  std::unique_ptr<PcmSink> sink_;
  ToneKeyerTiming timing_;

  mutable std::mutex mutex_;  // guards renderer_, down_, last_edge_, status_, stopping_
  KeyedToneRenderer renderer_;
  bool down_ = false;
  Nanos last_edge_{0};
  std::string status_;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::vector<int16_t> samples_;  // render side
  std::thread thread_;
};

}  // namespace vela::platform::linux_dev
