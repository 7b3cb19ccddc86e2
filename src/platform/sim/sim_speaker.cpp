// The recording speaker: playback waits advance the clock by exact timer steps from the
// playback's start, so no rounding accumulates.
#include "platform/sim/sim_speaker.hpp"

namespace vela::platform::sim {

void SimSpeaker::begin_playback() {
  playback_flips_.clear();
  steps_ = 0;
  start_ = clock_.now();
}

void SimSpeaker::wait_steps(uint32_t timer_steps) {
  steps_ += timer_steps;
  clock_.wait_until(start_ + timer_steps_duration(static_cast<int64_t>(steps_)));
}

}  // namespace vela::platform::sim
