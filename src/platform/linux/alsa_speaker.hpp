// The speaker on a sound card: the live echo and the slowed playback rendered as a square wave,
// or the playback's sound, into an ALSA device; without a card, a silent speaker that still
// paces the playback.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "platform/dsp/square_wave.hpp"
#include "platform/linux/pcm_resampler.hpp"
#include "platform/linux/pcm_sink.hpp"
#include "platform/speaker.hpp"

namespace vela::platform::linux_dev {

struct SpeakerTiming {
  // The sound is rendered this far behind the clock: a live-echo flip stamped at t is heard
  // at t + render_delay (+ the device's buffer), so it must reach the speaker within it.
  Nanos render_delay = std::chrono::milliseconds{15};
  // The playback may run this far ahead of the clock: a waiting key stops it within about
  // this much (+ render_delay + the device's buffer) of sound.
  Nanos lead = std::chrono::milliseconds{30};
  // How often the render thread wakes up.
  Nanos tick = std::chrono::milliseconds{5};
  uint32_t sample_rate = 48000;
  unsigned device_latency_us = 30000;
  // Off only to study the raw square wave (tests, benchmarks).
  bool dc_block = true;
};

// Every flip, live or played back, is a time on one timeline in timer steps (the monotonic
// clock's), kept exact; a render thread turns the flips that are due into samples. The
// playback's waits block on the clock only while the playback is more than `lead` ahead of it,
// which paces it identically with and without a card.
class AlsaSpeaker : public Speaker {
 public:
  // Opens the ALSA playback device `device`; when it does not open the speaker is silent and
  // status() says so.
  explicit AlsaSpeaker(Clock& clock, const std::string& device = "default",
                       SpeakerTiming timing = {});
  // With a given sink (null: silent, with `silent_status` as the status). Without the render
  // thread, render_due() is called by hand (tests on virtual time).
  AlsaSpeaker(Clock& clock, std::unique_ptr<PcmSink> sink, std::string silent_status,
              SpeakerTiming timing, bool render_thread);
  ~AlsaSpeaker() override;
  AlsaSpeaker(const AlsaSpeaker&) = delete;
  AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;

  void gate_off() override;
  void echo_flip(Nanos when) override;
  void begin_playback() override;
  void wait_steps(uint32_t timer_steps) override;
  void flip() override;
  void play_sound(std::span<const float> samples, uint32_t rate) override;
  void end_playback() override;
  std::string status() override;

  // Renders every flip due by now - render_delay and hands the samples to the sink.
  void render_due();
  // The sample stream's origin, in timer steps of the clock: sample k of the stream is heard
  // for the time origin + k * S / R.
  int64_t origin_steps() const { return origin_; }
  // Where the last playback began, in timer steps of the clock.
  int64_t playback_start_steps() const { return play_start_steps_; }
  // Flips that reached the speaker after their time had been rendered (played late).
  uint64_t late_flips() const { return late_.load(); }
  // Samples of the playback's sound that reached the speaker after their time (dropped).
  uint64_t late_sound_samples() const { return late_sound_.load(); }

 private:
  void render_loop();
  void go_silent(std::string sentence);
  // Queues sound samples at the card's rate right after the ones queued before.
  void queue_sound(const std::vector<int16_t>& samples);
  // Ends the playback's sound stream, queueing what the resampler still holds.
  void close_sound();
  // Adds the queued sound due in the samples just rendered, which begin at card sample `first`.
  void mix_sound(int64_t first);

  Clock& clock_;
  SpeakerTiming timing_;
  std::unique_ptr<PcmSink> sink_;  // used by the render side only
  std::atomic<bool> silent_;
  int64_t origin_;

  std::mutex mutex_;  // guards the fields below
  std::multiset<int64_t> pending_;
  bool rest_pending_ = false;
  std::string status_;
  bool stopping_ = false;
  std::condition_variable wake_;
  // The playback's sound at the card's rate; its front is card sample sound_first_.
  std::deque<int16_t> sound_queue_;
  int64_t sound_first_ = 0;

  // Playback position, main thread only.
  Nanos play_start_{0};
  int64_t play_start_steps_ = 0;
  uint64_t play_steps_ = 0;
  // The playback's sound stream, main thread only: the card sample its next sample goes to,
  // and its time kept exact across blocks (play_steps_ is sound_base_ plus the samples since,
  // converted at their rate).
  PcmResampler resampler_;
  std::vector<int16_t> converted_;
  bool sound_open_ = false;
  uint32_t sound_rate_ = 0;
  int64_t sound_next_ = 0;
  uint64_t sound_base_ = 0;
  uint64_t sound_samples_ = 0;
  uint64_t sound_queued_ = 0;  // card samples of the stream queued so far

  // Render side.
  SquareWaveRenderer renderer_;
  DcBlocker dc_;
  std::vector<int16_t> samples_;
  std::vector<int64_t> due_;
  std::atomic<uint64_t> late_{0};
  std::atomic<uint64_t> late_sound_{0};

  std::thread thread_;
};

}  // namespace vela::platform::linux_dev
