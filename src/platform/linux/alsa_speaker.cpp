// The sound-card speaker: flips queued on the clock's timeline, rendered by a thread a little
// behind the clock, and a playback paced by the clock a little ahead of it.
#include "platform/linux/alsa_speaker.hpp"

#include <algorithm>
#include <utility>

#include "platform/linux/alsa_pcm.hpp"

namespace vela::platform::linux_dev {

namespace {

constexpr int16_t kAmplitude = 12000;  // the DC blocker can double a swing: keep 2x in range
// Sound at full scale comes out this loud; the sound is not DC-blocked, so it may use more of
// the range than the square wave.
constexpr int16_t kSoundAmplitude = 20000;

std::string no_card_sentence(const std::string& device, const std::string& reason) {
  return "Pas de carte son (p\x82riph\x82rique ALSA \"" + device + "\" : " + reason +
         ") : \x82"
         "coute muette";
}

std::unique_ptr<PcmSink> open_device(const std::string& device, const SpeakerTiming& timing,
                                     std::string& status) {
  std::string reason;
  auto pcm = AlsaPcm::open(device, timing.sample_rate, timing.device_latency_us, reason);
  if (!pcm) status = no_card_sentence(device, reason);
  return pcm;
}

}  // namespace

AlsaSpeaker::AlsaSpeaker(Clock& clock, const std::string& device, SpeakerTiming timing)
    : clock_(clock),
      timing_(timing),
      resampler_(timing.sample_rate, kSoundAmplitude),
      renderer_(timing.sample_rate, kAmplitude),
      dc_(timing.sample_rate) {
  std::string status;
  sink_ = open_device(device, timing_, status);
  silent_ = sink_ == nullptr;
  status_ = status;
  origin_ = timer_steps_at(std::max(Nanos{0}, clock_.now() - timing_.render_delay));
  if (sink_) thread_ = std::thread([this] { render_loop(); });
}

AlsaSpeaker::AlsaSpeaker(Clock& clock, std::unique_ptr<PcmSink> sink, std::string silent_status,
                         SpeakerTiming timing, bool render_thread)
    : clock_(clock),
      timing_(timing),
      sink_(std::move(sink)),
      silent_(sink_ == nullptr),
      origin_(timer_steps_at(std::max(Nanos{0}, clock.now() - timing.render_delay))),
      resampler_(sink_ ? sink_->rate() : timing.sample_rate, kSoundAmplitude),
      renderer_(sink_ ? sink_->rate() : timing.sample_rate, kAmplitude),
      dc_(sink_ ? sink_->rate() : timing.sample_rate) {
  if (silent_) status_ = std::move(silent_status);
  if (sink_ && render_thread) thread_ = std::thread([this] { render_loop(); });
}

AlsaSpeaker::~AlsaSpeaker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void AlsaSpeaker::gate_off() {
  if (silent_) return;
  std::lock_guard lock(mutex_);
  pending_.clear();
  sound_queue_.clear();
  rest_pending_ = true;
}

void AlsaSpeaker::echo_flip(Nanos when) {
  if (silent_) return;
  const int64_t at = timer_steps_at(std::max(Nanos{0}, when));
  std::lock_guard lock(mutex_);
  pending_.insert(at);
}

void AlsaSpeaker::begin_playback() {
  close_sound();
  play_start_ = clock_.now();
  play_start_steps_ = timer_steps_at(play_start_);
  play_steps_ = 0;
}

void AlsaSpeaker::wait_steps(uint32_t timer_steps) {
  close_sound();
  play_steps_ += timer_steps;
  // The deadline comes from the playback's total, so the pacing never drifts.
  const Nanos due = play_start_ + timer_steps_duration(static_cast<int64_t>(play_steps_));
  clock_.wait_until(due - timing_.lead);
}

void AlsaSpeaker::flip() {
  if (silent_) return;
  const int64_t at = play_start_steps_ + static_cast<int64_t>(play_steps_);
  std::lock_guard lock(mutex_);
  pending_.insert(at);
}

void AlsaSpeaker::play_sound(std::span<const float> samples, uint32_t rate) {
  if (rate == 0) return;
  if (!sound_open_ || rate != sound_rate_) {
    close_sound();
    sound_open_ = true;
    sound_rate_ = rate;
    sound_base_ = play_steps_;
    sound_samples_ = 0;
    sound_queued_ = 0;
    // The first card sample that begins at or after the playback's current time.
    const int64_t at = play_start_steps_ + static_cast<int64_t>(play_steps_) - origin_;
    const int64_t r = renderer_.sample_rate();
    sound_next_ = (std::max<int64_t>(at, 0) * r + kTimerStepsPerSecond - 1) / kTimerStepsPerSecond;
  }
  sound_samples_ += samples.size();
  play_steps_ = sound_base_ + sound_samples_ * kTimerStepsPerSecond / rate;
  uint64_t paced = play_steps_;
  if (!silent_) {
    converted_.clear();
    resampler_.convert(samples, rate, converted_);
    queue_sound(converted_);
    sound_queued_ += converted_.size();
    // The resampler holds some sound back: the caller is paced by what has reached the queue,
    // so it runs ahead by that much more and no sample reaches the queue after its time.
    paced = std::min(paced,
                     sound_base_ + sound_queued_ * kTimerStepsPerSecond / renderer_.sample_rate());
  }
  const Nanos due = play_start_ + timer_steps_duration(static_cast<int64_t>(paced));
  clock_.wait_until(due - timing_.lead);
}

void AlsaSpeaker::end_playback() {
  close_sound();
}

void AlsaSpeaker::close_sound() {
  if (!sound_open_) return;
  sound_open_ = false;
  converted_.clear();
  resampler_.flush(converted_);
  if (!silent_) queue_sound(converted_);
}

void AlsaSpeaker::queue_sound(const std::vector<int16_t>& samples) {
  if (samples.empty()) return;
  std::lock_guard lock(mutex_);
  if (sound_queue_.empty()) sound_first_ = sound_next_;
  sound_queue_.insert(sound_queue_.end(), samples.begin(), samples.end());
  sound_next_ += static_cast<int64_t>(samples.size());
}

void AlsaSpeaker::mix_sound(int64_t first) {
  std::lock_guard lock(mutex_);
  // What the renderer has already passed came too late to be heard.
  while (!sound_queue_.empty() && sound_first_ < first) {
    sound_queue_.pop_front();
    ++sound_first_;
    late_sound_.fetch_add(1);
  }
  const int64_t end = first + static_cast<int64_t>(samples_.size());
  while (!sound_queue_.empty() && sound_first_ < end) {
    int16_t& out = samples_[static_cast<size_t>(sound_first_ - first)];
    out = static_cast<int16_t>(std::clamp(int{out} + int{sound_queue_.front()}, -32767, 32767));
    sound_queue_.pop_front();
    ++sound_first_;
  }
}

std::string AlsaSpeaker::status() {
  std::lock_guard lock(mutex_);
  return status_;
}

void AlsaSpeaker::render_due() {
  if (!sink_) return;
  const Nanos now = clock_.now();
  const int64_t target = timer_steps_at(std::max(Nanos{0}, now - timing_.render_delay)) - origin_;
  bool rest = false;
  due_.clear();
  {
    std::lock_guard lock(mutex_);
    rest = std::exchange(rest_pending_, false);
    const auto end = pending_.upper_bound(target + origin_);
    for (auto it = pending_.begin(); it != end; ++it) due_.push_back(*it - origin_);
    pending_.erase(pending_.begin(), end);
  }
  samples_.clear();
  const auto first = static_cast<int64_t>(renderer_.samples_done());
  if (rest) renderer_.rest();
  for (int64_t at : due_) {
    if (at < renderer_.position_steps()) late_.fetch_add(1);
    renderer_.advance_to(at, samples_);
    renderer_.flip();
  }
  renderer_.advance_to(target, samples_);
  if (samples_.empty()) return;
  if (timing_.dc_block) dc_.process(samples_, 0);
  mix_sound(first);
  if (!sink_->write(samples_)) {
    go_silent("Carte son perdue (" + sink_->failure() +
              ") : \x82"
              "coute muette");
  }
}

void AlsaSpeaker::go_silent(std::string sentence) {
  silent_ = true;
  std::lock_guard lock(mutex_);
  pending_.clear();
  sound_queue_.clear();
  status_ = std::move(sentence);
}

void AlsaSpeaker::render_loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_ && !silent_) {
    lock.unlock();
    render_due();
    lock.lock();
    wake_.wait_for(lock, timing_.tick, [this] { return stopping_; });
  }
}

}  // namespace vela::platform::linux_dev
