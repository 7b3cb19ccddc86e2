// The recording speaker: playback waits advance the clock by exact timer steps from the
// playback's start, so no rounding accumulates.
#include "platform/sim/sim_speaker.hpp"

namespace vela::platform::sim {

void SimSpeaker::begin_playback() {
  playback_flips_.clear();
  sound_.clear();
  sound_rate_ = 0;
  steps_ = 0;
  start_ = clock_.now();
}

void SimSpeaker::wait_steps(uint32_t timer_steps) {
  sound_rate_ = 0;
  steps_ += timer_steps;
  clock_.wait_until(start_ + timer_steps_duration(static_cast<int64_t>(steps_)));
}

void SimSpeaker::play_sound(std::span<const float> samples, uint32_t rate) {
  if (rate == 0) return;
  if (rate != sound_rate_) {
    sound_rate_ = rate;
    sound_base_ = steps_;
    sound_samples_ = 0;
  }
  sound_.push_back({steps_, rate, std::vector<float>(samples.begin(), samples.end())});
  sound_samples_ += samples.size();
  steps_ = sound_base_ + sound_samples_ * kTimerStepsPerSecond / rate;
  clock_.wait_until(start_ + timer_steps_duration(static_cast<int64_t>(steps_)));
}

}  // namespace vela::platform::sim
