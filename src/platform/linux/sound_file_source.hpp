// A sound file as the receiver's audio (libsndfile: WAV and the other formats it reads), mono
// or stereo, 8 to 48 kHz, integer or float samples, played in real time on the clock or read
// as fast as possible (the analysis tool, tests).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_source.hpp"
#include "platform/clock.hpp"
#include "platform/common/real_time_pacer.hpp"

struct sf_private_tag;

namespace vela::platform::linux_dev {

// How a file of two or more channels becomes mono.
enum class ChannelUse { kMix, kFirst };

class SoundFileSource : public AudioSource {
 public:
  // Opens `path`. With a clock, each block is handed over when its last sample is due in real
  // time, counted from the first read; without one, blocks come at once, sample 0 at time 0.
  // On failure returns null and `sentence` says, in French, which file and what is wrong.
  static std::unique_ptr<SoundFileSource> open(const std::string& path, Clock* clock,
                                               std::string& sentence,
                                               ChannelUse use = ChannelUse::kMix);
  ~SoundFileSource() override;
  SoundFileSource(const SoundFileSource&) = delete;
  SoundFileSource& operator=(const SoundFileSource&) = delete;

  uint32_t rate() const override { return rate_; }
  bool read(std::vector<float>& samples, Nanos& first_sample_time) override;
  void stop() override;
  std::string status() const override;

  int channels() const { return channels_; }
  int64_t frames() const { return frames_; }

 private:
  SoundFileSource(sf_private_tag* file, std::string path, Clock* clock, uint32_t rate, int channels,
                  int64_t frames, ChannelUse use);
  sf_private_tag* file_;
  std::string path_;
  std::unique_ptr<RealTimePacer> pacer_;  // null: as fast as it is read
  uint32_t rate_;
  int channels_;
  int64_t frames_;
  ChannelUse use_;
  std::vector<float> interleaved_;
  int64_t position_ = 0;  // frames handed over so far
  bool started_ = false;
  Nanos start_{0};

  std::atomic<bool> stopped_{false};
  mutable std::mutex mutex_;  // guards status_
  std::string status_;
};

// The sentence for a file that cannot be used.
std::string sound_file_sentence(const std::string& path, const std::string& reason);

}  // namespace vela::platform::linux_dev
