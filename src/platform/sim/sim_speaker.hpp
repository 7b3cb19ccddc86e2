// A speaker that records: the live-echo flips with their times, the playback's flips in timer
// steps from the start of the playback, and the sound it played; its waits advance the clock.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/clock.hpp"
#include "platform/speaker.hpp"

namespace vela::platform::sim {

class SimSpeaker : public Speaker {
 public:
  explicit SimSpeaker(Clock& clock) : clock_(clock) {}

  void gate_off() override { ++gate_offs_; }
  void echo_flip(Nanos when) override { echo_flips_.push_back(when); }
  void begin_playback() override;
  void wait_steps(uint32_t timer_steps) override;
  void flip() override { playback_flips_.push_back(steps_); }
  void play_sound(std::span<const float> samples, uint32_t rate) override;
  void end_playback() override { ++playbacks_; }
  std::string status() override { return {}; }

  int gate_offs() const { return gate_offs_; }
  int playbacks() const { return playbacks_; }
  const std::vector<Nanos>& echo_flips() const { return echo_flips_; }
  // Timer steps from the start of the last playback at which each flip fell.
  const std::vector<uint64_t>& playback_flips() const { return playback_flips_; }
  uint64_t playback_steps() const { return steps_; }
  // The sound of the last playback, block by block: where each block began (timer steps from
  // the start of the playback), its rate and its samples.
  struct SoundBlock {
    uint64_t at_steps;
    uint32_t rate;
    std::vector<float> samples;
  };
  const std::vector<SoundBlock>& played_sound() const { return sound_; }

 private:
  Clock& clock_;
  int gate_offs_ = 0;
  int playbacks_ = 0;
  std::vector<Nanos> echo_flips_;
  std::vector<uint64_t> playback_flips_;
  Nanos start_{0};
  uint64_t steps_ = 0;
  std::vector<SoundBlock> sound_;
  // Sound time kept exact across blocks: steps_ is sound_base_ plus the samples played since,
  // converted at their rate.
  uint64_t sound_base_ = 0;
  uint64_t sound_samples_ = 0;
  uint32_t sound_rate_ = 0;
};

}  // namespace vela::platform::sim
