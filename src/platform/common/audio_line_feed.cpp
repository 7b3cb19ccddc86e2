// The thread of the audio receive path: read a block, compare, deliver the changes.
#include "platform/common/audio_line_feed.hpp"

#include <utility>

namespace vela::platform {

bool measure_floor_ahead(AudioSource& source, Comparator& comparator) {
  std::vector<float> block;
  if (!source.read_ahead(block)) return false;
  do {
    comparator.learn_floor(block);
  } while (!comparator.floor_settled() && source.read_ahead(block));
  comparator.restart();
  return source.rewind();
}

AudioLineFeed::AudioLineFeed(std::unique_ptr<AudioSource> source, Deliver deliver,
                             ComparatorSettings settings, bool deferred)
    : source_(std::move(source)),
      deliver_(std::move(deliver)),
      settings_(std::move(settings)),
      sound_(source_->rate()),
      lag_(source_->block_length() + Comparator(source_->rate(), settings_).latency()) {
  if (!deferred) start();
}

void AudioLineFeed::start() {
  std::lock_guard lock(start_mutex_);
  if (started_ || closing_) return;
  started_ = true;
  thread_ = std::thread([this] { run(settings_); });
}

AudioLineFeed::~AudioLineFeed() {
  source_->stop();
  {
    std::lock_guard lock(start_mutex_);
    closing_ = true;
  }
  // Not under the lock: the thread's handler may arm the line, which calls start().
  if (thread_.joinable()) thread_.join();
}

void AudioLineFeed::wait_for_end() {
  {
    std::lock_guard lock(start_mutex_);
    if (!started_) return;
  }
  if (thread_.joinable()) thread_.join();
}

void AudioLineFeed::run(ComparatorSettings settings) {
  Comparator comparator(source_->rate(), std::move(settings));
  // A recording is compared from its first sample against a floor already measured.
  measure_floor_ahead(*source_, comparator);
  std::vector<float> block;
  std::vector<Nanos> found;
  Nanos first{0};
  Nanos last{-1};
  while (source_->read(block, first)) {
    sound_.append(block, first);
    found.clear();
    comparator.process(block, first, found);
    for (Nanos when : found) {
      // Before the clock's origin (only at a source's very start), or not after the last change
      // (a source's time base corrected backward): the capture needs increasing times.
      if (when < Nanos{0} || when <= last) continue;
      last = when;
      changes_.fetch_add(1);
      deliver_(LineChange{true, timer_count_at(when), when});
    }
  }
  ended_ = true;
}

}  // namespace vela::platform
