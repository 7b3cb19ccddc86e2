// A frozen sound cut into equal blocks, each given out stretched, from any block on: what the
// slowed playback of sound plays, stretching only as far as it has played.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/dsp/time_stretcher.hpp"

namespace vela::platform {

class StretchedBlocks {
 public:
  // `sound` at `rate`, in blocks of `block` samples (the last one may be shorter), each made
  // `ratio` times longer (TimeStretcher's bounds).
  StretchedBlocks(std::vector<float> sound, uint32_t rate, uint32_t block, double ratio);

  uint32_t count() const { return count_; }
  double ratio() const { return stretcher_.ratio(); }

  // Appends to `out` the stretched sound of block `index` (below count()), about `ratio` times
  // its length, so that the blocks asked for one after the other make one continuous sound.
  // Asking for any other block than the one after the last starts the stretch anew from it.
  void stretched(uint32_t index, std::vector<float>& out);

 private:
  // Output samples from the start of the stretch to the end of block `index`.
  uint64_t out_end(uint32_t index) const;

  std::vector<float> sound_;
  uint32_t block_;
  uint32_t count_;
  TimeStretcher stretcher_;
  std::optional<uint32_t> start_;  // the block the stretch started from; none before the first
  uint32_t next_ = 0;              // the block expected next
  uint64_t fed_ = 0;               // sound samples fed since the start
  uint64_t taken_ = 0;             // output samples given out since the start
  std::deque<float> ready_;        // output made but not given out yet
  std::vector<float> made_;
};

}  // namespace vela::platform
