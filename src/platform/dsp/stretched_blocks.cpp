// The stretched blocks: the stretcher fed a block at a time until the output reaches the end of
// the block asked for, its share of the output cut at ratio times the block's end.
#include "platform/dsp/stretched_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace vela::platform {

StretchedBlocks::StretchedBlocks(std::vector<float> sound, uint32_t rate, uint32_t block,
                                 double ratio)
    : sound_(std::move(sound)),
      block_(std::max<uint32_t>(1, block)),
      count_(static_cast<uint32_t>((sound_.size() + block_ - 1) / block_)),
      stretcher_(rate, ratio) {}

uint64_t StretchedBlocks::out_end(uint32_t index) const {
  const uint64_t from = uint64_t{*start_} * block_;
  const uint64_t to = std::min<uint64_t>(uint64_t{index + 1} * block_, sound_.size());
  return static_cast<uint64_t>(std::llround(static_cast<double>(to - from) * ratio()));
}

void StretchedBlocks::stretched(uint32_t index, std::vector<float>& out) {
  if (index >= count_) return;
  if (!start_ || index != next_) {
    // A jump: the stretcher's history belongs to other sound.
    if (start_) stretcher_.restart();
    start_ = index;
    fed_ = uint64_t{index} * block_;
    taken_ = 0;
    ready_.clear();
  }
  next_ = index + 1;
  const uint64_t want = out_end(index) - taken_;
  // The stretcher gives its output some blocks behind its input: feed ahead until it has come.
  while (ready_.size() < want && fed_ < sound_.size()) {
    const size_t n = std::min<size_t>(block_, sound_.size() - fed_);
    made_.clear();
    stretcher_.feed(std::span<const float>(sound_).subspan(fed_, n), fed_ + n == sound_.size(),
                    made_);
    fed_ += n;
    ready_.insert(ready_.end(), made_.begin(), made_.end());
  }
  // At the very end the stretcher may fall a few samples short: silence fills the block.
  const uint64_t have = std::min<uint64_t>(want, ready_.size());
  out.insert(out.end(), ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(have));
  ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(have));
  out.insert(out.end(), want - have, 0.0f);
  taken_ += want;
}

}  // namespace vela::platform
