// The last minutes of the received sound, kept in a ring of fixed size as 16-bit samples with
// the monotonic time of its blocks, so that the span of a capture can be copied out by time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/received_sound.hpp"

namespace vela::platform {

class SoundHistory : public ReceivedSound {
 public:
  // Five minutes (the longest receive period) and a few seconds of pre-roll.
  static constexpr uint32_t kDefaultSeconds = 305;

  // Allocates the ring at once; its pages are only touched as sound arrives.
  explicit SoundHistory(uint32_t rate, uint32_t seconds = kDefaultSeconds);

  // Appends one block whose first sample was heard at `first_sample_time` (one writer).
  void append(const std::vector<float>& block, Nanos first_sample_time);

  uint32_t rate() const override { return rate_; }
  Nanos copy(Nanos from, Nanos to, std::vector<float>& samples) const override;
  // How many samples the ring holds at most.
  uint64_t capacity() const { return capacity_; }

 private:
  // Where a run of consecutive samples starts: sample `index` (counted from the first
  // appended) was heard at `time`.
  struct Stamp {
    uint64_t index;
    Nanos time;
  };
  // Under mutex_: the sample index heard at `when`, or the time of sample `index`, through the
  // stamp that covers it; both clipped to the stamps kept.
  uint64_t index_at(Nanos when) const;
  Nanos time_of(uint64_t index) const;
  const Stamp& stamp_for_index(uint64_t index) const;

  uint32_t rate_;
  uint64_t capacity_;
  std::unique_ptr<int16_t[]> ring_;
  mutable std::mutex mutex_;
  uint64_t written_ = 0;       // samples appended since the start, under mutex_
  std::vector<Stamp> stamps_;  // a ring of kStamps, under mutex_
  uint64_t stamps_written_ = 0;
};

}  // namespace vela::platform
