// The thread of the audio receive path: read a block, compare, deliver the changes.
#include "platform/common/audio_line_feed.hpp"

#include <utility>

namespace vela::platform {

AudioLineFeed::AudioLineFeed(std::unique_ptr<AudioSource> source, Deliver deliver,
                             ComparatorSettings settings)
    : source_(std::move(source)), deliver_(std::move(deliver)) {
  thread_ = std::thread([this, s = std::move(settings)]() mutable { run(std::move(s)); });
}

AudioLineFeed::~AudioLineFeed() {
  source_->stop();
  if (thread_.joinable()) thread_.join();
}

void AudioLineFeed::wait_for_end() {
  if (thread_.joinable()) thread_.join();
}

void AudioLineFeed::run(ComparatorSettings settings) {
  Comparator comparator(source_->rate(), std::move(settings));
  std::vector<float> block;
  std::vector<Nanos> found;
  Nanos first{0};
  Nanos last{-1};
  while (source_->read(block, first)) {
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
