// The audio receive path: a thread reads an audio source, runs the comparator and hands each
// change to the receive line, stamped like a DSR change (monotonic time and timer count).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/audio_source.hpp"
#include "platform/dsp/comparator.hpp"
#include "platform/receive_line.hpp"

namespace vela::platform {

class AudioLineFeed {
 public:
  using Deliver = std::function<void(const LineChange&)>;
  // Starts the thread at once; `deliver` is called from it, in time order.
  AudioLineFeed(std::unique_ptr<AudioSource> source, Deliver deliver,
                ComparatorSettings settings = {});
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

 private:
  void run(ComparatorSettings settings);

  std::unique_ptr<AudioSource> source_;
  Deliver deliver_;
  std::atomic<uint64_t> changes_{0};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace vela::platform
