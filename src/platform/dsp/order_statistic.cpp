// Selection by octave: positive floats order as their bit patterns, whose top bits (the exponent)
// sort them into octaves. A count of each octave finds the one that holds the k-th value, and
// only that octave's values are then partly sorted. Counting and gathering take no branch, where
// a partition of the whole window (nth_element) mispredicts about every other one on values that
// come in no order.
#include "platform/dsp/order_statistic.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace vela::platform {

namespace {

// The exponent's bits; the mask keeps any bit pattern (a stray NaN's sign) in range.
uint32_t octave_of(float v) {
  return (std::bit_cast<uint32_t>(v) >> 23) & 0xFFu;
}

}  // namespace

float kth_smallest(std::span<const float> values, size_t k, std::vector<float>& scratch) {
  std::array<uint32_t, 256> count{};
  for (float v : values) ++count[octave_of(v)];
  size_t below = 0;
  uint32_t octave = 0;
  while (below + count[octave] <= k) below += count[octave++];
  // Every value is written, and the next one overwrites it unless it is of the octave.
  scratch.resize(count[octave] + 1);
  size_t n = 0;
  for (float v : values) {
    scratch[n] = v;
    n += octave_of(v) == octave ? 1 : 0;
  }
  const auto q = scratch.begin() + static_cast<std::ptrdiff_t>(k - below);
  std::nth_element(scratch.begin(), q, scratch.begin() + static_cast<std::ptrdiff_t>(n));
  return *q;
}

}  // namespace vela::platform
