// The speaker: the tone gate, the live echo of the receive line, and the slowed playback, which
// advances the speaker's own time by whole timer steps and flips the cone at that time, or
// plays blocks of sound from that time on.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/types.hpp"

namespace vela::platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Start-up and quit: the timer-2 tone gate off.
  virtual void gate_off() = 0;
  // Live echo: one flip at monotonic time `when` (called from the capture handler).
  virtual void echo_flip(Nanos when) = 0;
  // Playback: begin, wait a number of timer steps in playback time, flip, end. The waits pace
  // the caller so that the playback runs in real time (within the sound buffer's latency).
  virtual void begin_playback() = 0;
  virtual void wait_steps(uint32_t timer_steps) = 0;
  virtual void flip() = 0;
  // Playback of sound: `samples` (mono, full scale 1.0) at `rate` samples a second, heard from
  // the playback's current time on. The playback time moves on by their length, and the call
  // paces the caller as wait_steps does (a little further ahead while a resampler holds sound
  // back), so that between two blocks it can read the keys.
  // Consecutive blocks at one rate are one continuous sound.
  virtual void play_sound(std::span<const float> samples, uint32_t rate) = 0;
  virtual void end_playback() = 0;
  // One sentence about the sound device, for the operator (empty when all is well).
  virtual std::string status() = 0;
};

}  // namespace vela::platform
