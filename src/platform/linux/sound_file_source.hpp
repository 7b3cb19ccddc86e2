// A sound file as the receiver's audio (libsndfile: WAV, FLAC and the other formats it reads),
// any channel count, integer or float samples, resampled (libsoxr) into the comparator's range of
// 8 to 48 kHz when it lies outside, played in real time on the clock or read as fast as possible
// (the analysis tool, tests).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio_source.hpp"
#include "platform/clock.hpp"
#include "platform/common/real_time_pacer.hpp"

struct sf_private_tag;
struct soxr;

namespace vela::platform::linux_dev {

// How a file of two or more channels becomes mono: the mean of all its channels, or the first
// (left) or second (right) alone.
enum class ChannelUse { kMix, kLeft, kRight };

// "left", "right", "mix"; false for anything else.
bool parse_channel_use(std::string_view word, ChannelUse& use);

class SoundFileSource : public AudioSource {
 public:
  // Files from this rate to that are read; outside 8 to 48 kHz they are resampled to the
  // nearest end of that range.
  static constexpr uint32_t kLowestFileRate = 2000;
  static constexpr uint32_t kHighestFileRate = 384000;

  // Opens `path`. With a clock, each block is handed over when its last sample is due in real
  // time, counted from the first read; without one, blocks come at once, sample 0 at time 0.
  // On failure returns null and `sentence` says, in French, which file and what is wrong.
  static std::unique_ptr<SoundFileSource> open(const std::string& path, Clock* clock,
                                               std::string& sentence,
                                               ChannelUse use = ChannelUse::kMix);
  ~SoundFileSource() override;
  SoundFileSource(const SoundFileSource&) = delete;
  SoundFileSource& operator=(const SoundFileSource&) = delete;

  // The rate of the samples handed over (the file's, or the one it is resampled to).
  uint32_t rate() const override { return rate_; }
  Nanos block_length() const override;
  bool read(std::vector<float>& samples, Nanos& first_sample_time) override;
  void stop() override;
  std::string status() const override;

  bool read_ahead(std::vector<float>& samples) override;
  bool rewind() override;

  uint32_t file_rate() const { return file_rate_; }
  int channels() const { return channels_; }
  int64_t frames() const { return frames_; }  // in the file, at its own rate
  // Which channel is heard, in French: "mono", "voie gauche", "mélange des 2 voies", ...
  std::string channel_text() const;

 private:
  SoundFileSource(sf_private_tag* file, std::string path, Clock* clock, uint32_t file_rate,
                  int channels, int64_t frames, ChannelUse use);
  // Reads and down-mixes the next block of the file into mono_; false at its end.
  bool read_file_block();
  // The next block of mono samples at rate_, resampled; false at the end.
  bool next_block(std::vector<float>& samples);
  void end_with(std::string sentence);

  sf_private_tag* file_;
  soxr* resampler_ = nullptr;  // null when the file's rate is used as it is
  std::string path_;
  std::unique_ptr<RealTimePacer> pacer_;  // null: as fast as it is read
  uint32_t file_rate_;
  uint32_t rate_;
  int channels_;
  int64_t frames_;
  ChannelUse use_;
  std::vector<float> interleaved_, mono_;
  bool file_done_ = false;  // the file is read to its end (the resampler may still hold samples)
  int64_t position_ = 0;    // frames handed over so far, at rate_
  bool started_ = false;
  Nanos start_{0};

  std::atomic<bool> stopped_{false};
  mutable std::mutex mutex_;  // guards status_
  std::string status_;
};

// The sentence for a file that cannot be used.
std::string sound_file_sentence(const std::string& path, const std::string& reason);

}  // namespace vela::platform::linux_dev
