// A speaker that records: the live-echo flips with their times, and the playback's flips in
// timer steps from the start of the playback, its waits advancing the clock.
#pragma once

#include <cstdint>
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
  void end_playback() override { ++playbacks_; }
  std::string status() override { return {}; }

  int gate_offs() const { return gate_offs_; }
  int playbacks() const { return playbacks_; }
  const std::vector<Nanos>& echo_flips() const { return echo_flips_; }
  // Timer steps from the start of the last playback at which each flip fell.
  const std::vector<uint64_t>& playback_flips() const { return playback_flips_; }
  uint64_t playback_steps() const { return steps_; }

 private:
  Clock& clock_;
  int gate_offs_ = 0;
  int playbacks_ = 0;
  std::vector<Nanos> echo_flips_;
  std::vector<uint64_t> playback_flips_;
  Nanos start_{0};
  uint64_t steps_ = 0;
};

}  // namespace vela::platform::sim
