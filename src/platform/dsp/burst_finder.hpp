// Bursts in a stream of comparator changes: each burst's start, length, pitch, signal-to-noise
// ratio and keying speed, kept as a summary so that any length of audio takes the same memory.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/dsp/comparator.hpp"
#include "platform/types.hpp"

namespace vela::platform {

struct Burst {
  double start_s = 0;  // first change, seconds from the source's time 0
  double end_s = 0;    // last change
  uint64_t changes = 0;
  double tone_hz = 0;  // from the capture entries that are half-periods; 0 without any
  double snr_db = 0;   // tone power over the noise in kSnrBandwidthHz
  double lpm = 0;      // letters a minute (a dot is 6 / lpm seconds); 0 for a single mark
  uint64_t marks = 0;  // keyed elements seen
};

// Changes more than this far apart belong to two bursts.
inline constexpr double kBurstGapSeconds = 0.5;
// The bandwidth of the signal-to-noise ratios, as weak-signal programs give them.
inline constexpr double kSnrBandwidthHz = 2500.0;

// Histogram of small whole values (capture entries, element lengths), for medians and
// percentiles in fixed memory.
class Histogram {
 public:
  static constexpr size_t kBins = 4000;
  void add(size_t value);
  void clear();
  uint64_t count() const { return count_; }
  // The value below which `share` of the values lie (0 when empty).
  size_t quantile(double share) const;
  // Mean of the values in [lo, hi].
  double mean_between(size_t lo, size_t hi) const;

 private:
  std::array<uint32_t, kBins> bins_{};
  uint64_t count_ = 0;
};

class BurstFinder {
 public:
  // Feed the changes in time order, each with its level.
  void add(Nanos when, const ToneLevel& level);
  // Closes the burst under way (at the end of the source).
  void finish();
  const std::vector<Burst>& bursts() const { return bursts_; }
  uint64_t changes() const { return changes_; }
  // Pitch over the whole stream, 0 without any half-period.
  double tone_hz() const;

 private:
  void close_mark();
  void close_burst();

  std::vector<Burst> bursts_;
  bool open_ = false;
  uint64_t changes_ = 0;
  Nanos last_{0};
  uint16_t last_count_ = 0;
  Nanos mark_start_{0};
  double power_sum_ = 0;  // of the peaks of the burst's changes, squared, over 2
  double noise_sum_ = 0;  // of their noise per hertz
  Histogram half_periods_, all_half_periods_;
  Histogram elements_;  // marks and the spaces inside the burst, in tenths of a millisecond
};

}  // namespace vela::platform
