#include "platform/dsp/order_statistic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vela::platform {
namespace {

// Every rank of windows that stress the octave split: ties, one octave only, values spread
// over many octaves, the octave boundaries themselves (powers of two), denormal-free extremes.
TEST(KthSmallest, AgreesWithNthElementAtEveryRank) {
  std::mt19937 random(7);
  std::exponential_distribution<float> power(1.0f);
  std::uniform_real_distribution<float> octave(1.0f, 2.0f);
  std::vector<float> noise(500);
  for (float& v : noise) v = power(random);
  std::vector<float> one_octave(300);
  for (float& v : one_octave) v = octave(random);
  std::vector<float> spread(400);
  for (size_t i = 0; i < spread.size(); ++i)
    spread[i] = std::ldexp(octave(random), static_cast<int>(i % 60) - 30);
  const std::vector<std::vector<float>> cases = {
      {1.0f},
      {3.0f, 3.0f, 3.0f, 3.0f},
      {2.0f, 1.0f, 4.0f, 0.5f, 1.0f, 2.0f, 8.0f, 1.9999999f},
      {1e-12f, 3e38f, 1.0f, 1e-12f, 3e38f},
      noise,
      one_octave,
      spread,
  };
  std::vector<float> scratch;
  for (size_t c = 0; c < cases.size(); ++c) {
    for (size_t k = 0; k < cases[c].size(); ++k) {
      std::vector<float> sorted = cases[c];
      std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k),
                       sorted.end());
      ASSERT_EQ(kth_smallest(cases[c], k, scratch), sorted[k]) << "case " << c << ", k = " << k;
    }
  }
}

}  // namespace
}  // namespace vela::platform
