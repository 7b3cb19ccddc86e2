// The ALSA playback device behind the speaker: opened by name ("default", "hw:1", "plughw:0",
// or a name defined in a configuration given as text), mono 16-bit, writes blocking.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/pcm_sink.hpp"

struct _snd_pcm;
struct _snd_config;

namespace vela::platform::linux_dev {

class AlsaPcm : public PcmSink {
 public:
  // Opens `device` for playback at `rate` with about `latency_us` of buffer. With
  // `config_text`, the name is looked up in that configuration instead of the system's. On
  // failure returns null and puts ALSA's reason in `reason`.
  static std::unique_ptr<AlsaPcm> open(const std::string& device, uint32_t rate,
                                       unsigned latency_us, std::string& reason,
                                       const std::string& config_text = {});
  // Takes ownership of an opened device and of its configuration (null: the system's).
  AlsaPcm(_snd_pcm* pcm, _snd_config* config, uint32_t rate)
      : pcm_(pcm), config_(config), rate_(rate) {}
  ~AlsaPcm() override;
  AlsaPcm(const AlsaPcm&) = delete;
  AlsaPcm& operator=(const AlsaPcm&) = delete;

  uint32_t rate() const override { return rate_; }
  bool write(std::span<const int16_t> samples) override;
  std::string failure() const override { return failure_; }

 private:
  _snd_pcm* pcm_;
  _snd_config* config_;  // the configuration the device was opened from, or null
  uint32_t rate_;
  std::string failure_;
};

}  // namespace vela::platform::linux_dev
