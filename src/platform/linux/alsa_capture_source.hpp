// The sound card's capture as the receiver's audio: an ALSA device read in short periods, each
// block stamped on the station's clock through a smoothed estimate of when sample 0 was heard.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_source.hpp"
#include "platform/clock.hpp"
#include "platform/dsp/capture_time_base.hpp"

struct _snd_pcm;
struct _snd_config;

namespace vela::platform::linux_dev {

// Sample times come from a CaptureTimeBase fed at each read; an overrun loses samples and the
// time base starts afresh.
class AlsaCaptureSource : public AudioSource {
 public:
  // Opens `device` ("default", "hw:1", "plughw:1,0"...) for mono capture at `rate`. With
  // `config_text` the name is looked up in that configuration instead of the system's. On
  // failure returns null and `sentence` says which device and why.
  static std::unique_ptr<AlsaCaptureSource> open(const std::string& device, Clock& clock,
                                                 std::string& sentence, uint32_t rate = 48000,
                                                 const std::string& config_text = {});
  ~AlsaCaptureSource() override;
  AlsaCaptureSource(const AlsaCaptureSource&) = delete;
  AlsaCaptureSource& operator=(const AlsaCaptureSource&) = delete;

  uint32_t rate() const override { return rate_; }
  Nanos block_length() const override {
    return Nanos{int64_t{period_} * 1'000'000'000 / static_cast<int64_t>(rate_)};
  }
  bool read(std::vector<float>& samples, Nanos& first_sample_time) override;
  void stop() override { stopped_ = true; }
  std::string status() const override;
  uint64_t overruns() const { return overruns_.load(); }

 private:
  AlsaCaptureSource(_snd_pcm* pcm, _snd_config* config, Clock& clock, std::string device,
                    uint32_t rate, uint32_t period);
  void fail(const std::string& reason);

  _snd_pcm* pcm_;
  _snd_config* config_;
  Clock& clock_;
  std::string device_;
  uint32_t rate_;
  uint32_t period_;
  std::vector<int16_t> raw_;
  std::atomic<bool> stopped_{false};
  std::atomic<uint64_t> overruns_{0};

  CaptureTimeBase time_base_;
  int64_t position_ = 0;  // samples read since the time base's sample 0

  mutable std::mutex mutex_;  // guards status_
  std::string status_;
};

}  // namespace vela::platform::linux_dev
