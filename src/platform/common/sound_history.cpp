// The ring of the received sound and the mapping between monotonic time and its samples.
#include "platform/common/sound_history.hpp"

#include <algorithm>
#include <cmath>

namespace vela::platform {

namespace {

// A stamp is kept every half second of sound, and at every block whose time is off the running
// count by more than a millisecond (a gap, a time base corrected): between stamps the samples
// are taken as evenly spaced at the nominal rate.
constexpr size_t kStamps = 2048;
constexpr int64_t kStampOffNs = 1'000'000;
constexpr uint64_t kNsPerSecond = 1'000'000'000;

int16_t to_pcm(float sample) {
  const float clipped = std::clamp(sample, -1.0F, 1.0F);
  return static_cast<int16_t>(std::lround(clipped * 32767.0F));
}

}  // namespace

SoundHistory::SoundHistory(uint32_t rate, uint32_t seconds)
    : rate_(rate),
      capacity_(uint64_t{rate} * seconds),
      // Not value-initialised: the pages stay untouched until sound is written into them.
      ring_(new int16_t[capacity_]) {
  stamps_.reserve(kStamps);
}

void SoundHistory::append(const std::vector<float>& block, Nanos first_sample_time) {
  if (block.empty() || capacity_ == 0) return;
  std::lock_guard hold(mutex_);
  bool stamp = stamps_written_ == 0;
  if (!stamp) {
    const Stamp& last = stamps_[(stamps_written_ - 1) % kStamps];
    const uint64_t since = written_ - last.index;
    const Nanos expected = last.time + Nanos{static_cast<int64_t>(since * kNsPerSecond / rate_)};
    stamp = since >= rate_ / 2 || std::llabs((first_sample_time - expected).count()) > kStampOffNs;
  }
  if (stamp) {
    const Stamp s{written_, first_sample_time};
    if (stamps_.size() < kStamps) {
      stamps_.push_back(s);
    } else {
      stamps_[stamps_written_ % kStamps] = s;
    }
    ++stamps_written_;
  }
  for (float sample : block) {
    ring_[written_ % capacity_] = to_pcm(sample);
    ++written_;
  }
}

const SoundHistory::Stamp& SoundHistory::stamp_for_index(uint64_t index) const {
  // The kept stamps in order, oldest first: the last whose index is not after `index`.
  const uint64_t kept = std::min<uint64_t>(stamps_written_, kStamps);
  const uint64_t first = stamps_written_ - kept;
  uint64_t low = 0;
  uint64_t high = kept;  // the answer is in [low, high)
  while (high - low > 1) {
    const uint64_t mid = (low + high) / 2;
    if (stamps_[(first + mid) % kStamps].index <= index) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return stamps_[(first + low) % kStamps];
}

uint64_t SoundHistory::index_at(Nanos when) const {
  const uint64_t kept = std::min<uint64_t>(stamps_written_, kStamps);
  const uint64_t first = stamps_written_ - kept;
  uint64_t low = 0;
  uint64_t high = kept;
  while (high - low > 1) {
    const uint64_t mid = (low + high) / 2;
    if (stamps_[(first + mid) % kStamps].time <= when) {
      low = mid;
    } else {
      high = mid;
    }
  }
  const Stamp& s = stamps_[(first + low) % kStamps];
  if (when <= s.time) return s.index;
  const auto ns = static_cast<uint64_t>((when - s.time).count());
  uint64_t index = s.index + ns * rate_ / kNsPerSecond;
  // A time in a gap between two runs of sound falls on the next run's first sample.
  if (low + 1 < kept) index = std::min(index, stamps_[(first + low + 1) % kStamps].index);
  return std::min(index, written_);
}

Nanos SoundHistory::time_of(uint64_t index) const {
  const Stamp& s = stamp_for_index(index);
  return s.time + Nanos{static_cast<int64_t>((index - s.index) * kNsPerSecond / rate_)};
}

Nanos SoundHistory::copy(Nanos from, Nanos to, std::vector<float>& samples) const {
  samples.clear();
  uint64_t begin = 0;
  uint64_t end = 0;
  Nanos first_time = to;
  {
    std::lock_guard hold(mutex_);
    if (stamps_written_ == 0 || to <= from) return to;
    const uint64_t oldest = written_ > capacity_ ? written_ - capacity_ : 0;
    const uint64_t oldest_stamped =
        stamps_[(stamps_written_ - std::min<uint64_t>(stamps_written_, kStamps)) % kStamps].index;
    begin = std::max({index_at(from), oldest, oldest_stamped});
    end = index_at(to);
    if (end <= begin) return to;
    first_time = time_of(begin);
  }
  samples.resize(end - begin);
  // In slices of a second, so that the receive thread never waits long for the lock. A slice
  // overwritten meanwhile (a span at the very edge of the ring) is copied as silence.
  for (uint64_t at = begin; at < end; at += rate_) {
    const uint64_t stop = std::min<uint64_t>(end, at + rate_);
    std::lock_guard hold(mutex_);
    const uint64_t oldest = written_ > capacity_ ? written_ - capacity_ : 0;
    for (uint64_t i = at; i < stop; ++i) {
      samples[i - begin] = i < oldest ? 0.0F : static_cast<float>(ring_[i % capacity_]) / 32767.0F;
    }
  }
  return first_time;
}

}  // namespace vela::platform
