// The time stretcher over Rubber Band: the start padded and its delay taken off so that input
// and output line up, input given in pieces no larger than the size promised to the library.
#include "platform/dsp/time_stretcher.hpp"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace vela::platform {

namespace {

using RubberBand::RubberBandStretcher;

constexpr size_t kMaxPiece = 4096;

// Real-time mode takes the sound in blocks as the playback goes; the finer engine is the
// library's better one; no threads of its own: the playback stretches each block between two
// reads of the keys, at a few per cent of a core (bench_stretch).
constexpr RubberBandStretcher::Options kOptions = RubberBandStretcher::OptionProcessRealTime |
                                                  RubberBandStretcher::OptionEngineFiner |
                                                  RubberBandStretcher::OptionThreadingNever;

}  // namespace

TimeStretcher::TimeStretcher(uint32_t rate, double ratio)
    : rate_(rate), ratio_(std::clamp(ratio, 1.0, kMaxRatio)), scratch_(kMaxPiece) {
  restart();
}

TimeStretcher::~TimeStretcher() = default;

void TimeStretcher::restart() {
  // A new engine rather than a reset one: a reset engine still carries some of the sound before.
  rb_ = std::make_unique<RubberBandStretcher>(rate_, 1, kOptions, ratio_, 1.0);
  rb_->setMaxProcessSize(kMaxPiece);
  // Silence ahead of the sound lets the engine's first window start before it; the delay
  // that leaves in the output is dropped, so the output starts with the sound's first sample.
  size_t pad = rb_->getPreferredStartPad();
  std::fill(scratch_.begin(), scratch_.end(), 0.0f);
  while (pad > 0) {
    const size_t n = std::min(pad, kMaxPiece);
    const float* channels[1] = {scratch_.data()};
    rb_->process(channels, n, false);
    pad -= n;
  }
  to_drop_ = rb_->getStartDelay();
  fed_ = 0;
  given_ = 0;
}

void TimeStretcher::feed(std::span<const float> in, bool last, std::vector<float>& out) {
  const size_t before = out.size();
  fed_ += in.size();
  do {
    const size_t n = std::min(in.size(), kMaxPiece);
    const float* channels[1] = {in.data()};
    rb_->process(channels, n, last && n == in.size());
    in = in.subspan(n);
    retrieve(out);
  } while (!in.empty());
  if (last) {
    const auto whole = static_cast<uint64_t>(std::llround(static_cast<double>(fed_) * ratio_));
    const uint64_t room = whole > given_ ? whole - given_ : 0;
    if (out.size() - before > room) out.resize(before + room);
  }
  given_ += out.size() - before;
}

void TimeStretcher::retrieve(std::vector<float>& out) {
  int ready = rb_->available();
  while (ready > 0) {
    const size_t n = std::min(static_cast<size_t>(ready), kMaxPiece);
    float* channels[1] = {scratch_.data()};
    const size_t got = rb_->retrieve(channels, n);
    if (got == 0) break;
    const size_t drop = std::min(to_drop_, got);
    to_drop_ -= drop;
    out.insert(out.end(), scratch_.begin() + static_cast<std::ptrdiff_t>(drop),
               scratch_.begin() + static_cast<std::ptrdiff_t>(got));
    ready = rb_->available();
  }
}

}  // namespace vela::platform
