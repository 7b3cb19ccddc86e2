// Sound made longer at its own pitch: a block-by-block time stretcher over Rubber Band's finer
// (R3) engine in real-time mode, so a long span is stretched as it is played, not all at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

namespace vela::platform {

class TimeStretcher {
 public:
  // The largest ratio the stretcher is asked for; a larger one is taken as this. The range
  // measured by bench_stretch (pitch within 0.35 %, the marks ratio times as far apart within
  // 0.5 %), and already slower than an ear needs to copy a ping sent at 1000 letters a minute.
  static constexpr double kMaxRatio = 20.0;

  // Mono sound at `rate` samples a second, made `ratio` times longer (1 to kMaxRatio).
  TimeStretcher(uint32_t rate, double ratio);
  ~TimeStretcher();
  TimeStretcher(const TimeStretcher&) = delete;
  TimeStretcher& operator=(const TimeStretcher&) = delete;

  // Forgets what was fed: the next feed starts a new sound, with no tail of the old one.
  void restart();
  // Feeds the next samples of the sound and appends to `out` the stretched sound now ready,
  // aligned so that the first sample fed is the first sample out. With `last`, the rest of the
  // stretched sound comes out, up to `ratio` times the samples fed and no further (the engine's
  // last windows ring on past the end of the sound), and the stretcher must be restarted to be
  // fed again.
  void feed(std::span<const float> in, bool last, std::vector<float>& out);

  double ratio() const { return ratio_; }
  uint32_t rate() const { return rate_; }

 private:
  void retrieve(std::vector<float>& out);

  uint32_t rate_;
  double ratio_;
  std::unique_ptr<RubberBand::RubberBandStretcher> rb_;
  size_t to_drop_ = 0;  // the stretcher's start delay, still to take off the output
  uint64_t fed_ = 0;    // samples fed since the restart
  uint64_t given_ = 0;  // samples given out since the restart
  std::vector<float> scratch_;
};

}  // namespace vela::platform
