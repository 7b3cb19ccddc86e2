// The stretched blocks: played in order they are the stretcher's one continuous output, cut at
// ratio times each block's end; after a jump they are the stretch of the sound from there.
#include "platform/dsp/stretched_blocks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace vela::platform {
namespace {

constexpr uint32_t kRate = 8000;
constexpr uint32_t kBlock = 80;

// A gliding tone with a little of everything in it: every block differs from the others.
std::vector<float> glide(size_t n) {
  std::vector<float> v(n);
  for (size_t k = 0; k < n; ++k) {
    const double t = static_cast<double>(k) / kRate;
    v[k] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * (600 + 800 * t) * t));
  }
  return v;
}

struct Case {
  size_t samples;  // a whole number of blocks or not
  double ratio;
};

class StretchedBlocksInOrder : public ::testing::TestWithParam<Case> {};

TEST_P(StretchedBlocksInOrder, AreTheStretchersOutputCutAtEachBlocksEnd) {
  const Case c = GetParam();
  const std::vector<float> sound = glide(c.samples);
  StretchedBlocks blocks(sound, kRate, kBlock, c.ratio);
  ASSERT_EQ(blocks.count(), (c.samples + kBlock - 1) / kBlock);

  TimeStretcher alone(kRate, c.ratio);
  std::vector<float> want;
  for (size_t k = 0; k < sound.size(); k += kBlock) {
    const size_t n = std::min<size_t>(kBlock, sound.size() - k);
    alone.feed(std::span<const float>(sound).subspan(k, n), k + n == sound.size(), want);
  }

  std::vector<float> got;
  for (uint32_t i = 0; i < blocks.count(); ++i) {
    const size_t before = got.size();
    blocks.stretched(i, got);
    const size_t end = std::min<size_t>(size_t{i + 1} * kBlock, c.samples);
    ASSERT_EQ(got.size(),
              static_cast<size_t>(std::llround(static_cast<double>(end) * blocks.ratio())))
        << "block " << i << " gave " << got.size() - before;
  }
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], want[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Sizes, StretchedBlocksInOrder,
                         ::testing::Values(Case{1600, 1}, Case{1600, 3}, Case{1650, 7},
                                           Case{40, 5}));

TEST(StretchedBlocks, AfterAJumpTheyAreTheStretchOfTheSoundFromThere) {
  const std::vector<float> sound = glide(2400);  // 30 blocks
  StretchedBlocks blocks(sound, kRate, kBlock, 4);
  std::vector<float> discarded;
  for (uint32_t i = 0; i < 5; ++i) blocks.stretched(i, discarded);

  const std::vector<float> from_20(sound.begin() + 20 * kBlock, sound.end());
  StretchedBlocks fresh(from_20, kRate, kBlock, 4);
  for (uint32_t i = 0; i < 3; ++i) {
    std::vector<float> got, want;
    blocks.stretched(20 + i, got);
    fresh.stretched(i, want);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], want[k]) << "block " << i;
  }
}

TEST(StretchedBlocks, ABlockPastTheEndGivesNothing) {
  StretchedBlocks blocks(glide(160), kRate, kBlock, 2);
  std::vector<float> out;
  blocks.stretched(2, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace vela::platform
