// The burst summaries: half-period and element histograms, the pitch, the speed and the
// signal-to-noise ratio of each burst.
#include "platform/dsp/burst_finder.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vela::platform {

namespace {

// Capture entries of tones from about 300 Hz up: half-periods shorter than this many steps.
constexpr uint16_t kLongestHalfPeriod = 4000;
// Changes further apart than this are the two sides of a space between keyed elements: longer
// than a half-period of any tone the filters pass, even with one or two crossings lost in
// noise, and shorter than a dot at 2400 letters a minute.
constexpr Nanos kMarkGap = std::chrono::microseconds{2500};
// Element lengths are counted in steps of this many seconds.
constexpr double kElementStep = 1e-4;

double seconds_of(Nanos t) {
  return std::chrono::duration<double>(t).count();
}

}  // namespace

void Histogram::add(size_t value) {
  ++bins_[std::min(value, kBins - 1)];
  ++count_;
}

void Histogram::clear() {
  bins_.fill(0);
  count_ = 0;
}

size_t Histogram::quantile(double share) const {
  if (count_ == 0) return 0;
  const auto wanted = static_cast<uint64_t>(share * static_cast<double>(count_ - 1));
  uint64_t seen = 0;
  for (size_t v = 0; v < kBins; ++v) {
    seen += bins_[v];
    if (seen > wanted) return v;
  }
  return kBins - 1;
}

double Histogram::mean_between(size_t lo, size_t hi) const {
  double sum = 0, n = 0;
  for (size_t v = lo; v <= std::min(hi, kBins - 1); ++v) {
    sum += static_cast<double>(v) * bins_[v];
    n += bins_[v];
  }
  return n > 0 ? sum / n : 0.0;
}

void BurstFinder::add(Nanos when, const ToneLevel& level) {
  const uint16_t count = timer_count_at(when);
  if (open_ && seconds_of(when - last_) > kBurstGapSeconds) close_burst();
  if (!open_) {
    open_ = true;
    bursts_.push_back({seconds_of(when), seconds_of(when), 0, 0, 0, 0, 0});
    mark_start_ = when;
  } else {
    // The capture's arithmetic: the timer count's fall since the previous change, modulo one
    // turn, is a half-period when the changes are close.
    const auto entry = static_cast<uint16_t>(last_count_ - count);
    if (when - last_ < timer_steps_duration(kLongestHalfPeriod) && entry > 0) {
      half_periods_.add(entry);
      all_half_periods_.add(entry);
    }
    if (when - last_ > kMarkGap) {
      close_mark();
      elements_.add(static_cast<size_t>(std::lround(seconds_of(when - last_) / kElementStep)));
      mark_start_ = when;
    }
  }
  Burst& b = bursts_.back();
  b.end_s = seconds_of(when);
  ++b.changes;
  ++changes_;
  power_sum_ += level.peak * level.peak / 2.0;
  noise_sum_ += level.noise_per_hz;
  last_ = when;
  last_count_ = count;
}

void BurstFinder::close_mark() {
  ++bursts_.back().marks;
  elements_.add(static_cast<size_t>(std::lround(seconds_of(last_ - mark_start_) / kElementStep)));
}

void BurstFinder::finish() {
  if (open_) close_burst();
}

void BurstFinder::close_burst() {
  close_mark();
  Burst& b = bursts_.back();
  if (half_periods_.count() > 0) {
    b.tone_hz = static_cast<double>(kTimerStepsPerSecond) /
                (2.0 * static_cast<double>(half_periods_.quantile(0.5)));
  }
  const auto n = static_cast<double>(b.changes);
  b.snr_db = ToneLevel{std::sqrt(2.0 * power_sum_ / n), noise_sum_ / n}.snr_db(kSnrBandwidthHz);
  // The shortest elements of a burst are its dots and the spaces inside its letters, one dot
  // each: the mean of those near the 10th percentile gives the dot. A mark is measured from its
  // first crossing to its last, a little short, and a space a little long, which averages out.
  if (b.marks > 1) {
    const size_t p10 = elements_.quantile(0.1);
    const double dot = elements_.mean_between(p10 / 2, p10 + p10 / 2) * kElementStep;
    if (dot > 0) b.lpm = 6.0 / dot;
  }
  open_ = false;
  power_sum_ = noise_sum_ = 0;
  half_periods_.clear();
  elements_.clear();
}

double BurstFinder::tone_hz() const {
  if (all_half_periods_.count() == 0) return 0;
  return static_cast<double>(kTimerStepsPerSecond) /
         (2.0 * static_cast<double>(all_half_periods_.quantile(0.5)));
}

}  // namespace vela::platform
