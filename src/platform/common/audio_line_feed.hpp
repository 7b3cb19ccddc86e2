// The audio receive path: a thread reads an audio source, runs the comparator and hands each
// change to the receive line, stamped like a DSR change (monotonic time and timer count). Every
// block compared is also kept in the sound history, as the comparator heard it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio_source.hpp"
#include "platform/common/sound_history.hpp"
#include "platform/dsp/comparator.hpp"
#include "platform/receive_line.hpp"

namespace vela::platform {

// For a recording: measures the comparator's floor on the source's first seconds (read ahead),
// then rewinds the source and the comparator, so that a ping at the very start is compared
// against the floor. False, with nothing done, for a live source.
bool measure_floor_ahead(AudioSource& source, Comparator& comparator);

class AudioLineFeed {
 public:
  using Deliver = std::function<void(const LineChange&)>;
  // Starts the thread at once, or only at start() when `deferred`; `deliver` is called from it,
  // in time order.
  AudioLineFeed(std::unique_ptr<AudioSource> source, Deliver deliver,
                ComparatorSettings settings = {}, bool deferred = false);
  // Starts a deferred feed (once; later calls do nothing).
  void start();
  // Stops the source and joins the thread.
  ~AudioLineFeed();
  AudioLineFeed(const AudioLineFeed&) = delete;
  AudioLineFeed& operator=(const AudioLineFeed&) = delete;

  // Changes found so far, and whether the source has ended.
  uint64_t changes() const { return changes_.load(); }
  bool ended() const { return ended_.load(); }
  // Waits until the source has ended (a file played to its end). For tests and tools.
  void wait_for_end();
  // The source's sentence for the operator (empty while all is well).
  std::string status() const { return source_->status(); }
  // The sound compared lately, at the source's rate.
  ReceivedSound& sound() { return sound_; }
  // How long after a change it is delivered at most, scheduling aside: a block of the source,
  // then the comparator's look past the change.
  Nanos lag() const { return lag_; }

 private:
  void run(ComparatorSettings settings);

  std::unique_ptr<AudioSource> source_;
  Deliver deliver_;
  ComparatorSettings settings_;
  SoundHistory sound_;
  Nanos lag_;
  // Guards the start: thread_ is set once, under it, and never again once started_ is.
  std::mutex start_mutex_;
  bool started_ = false, closing_ = false;
  std::atomic<uint64_t> changes_{0};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace vela::platform
