// A whole sound brought to another rate: the length scaled exactly, the tone at the same pitch.
#include "platform/dsp/sound_at_rate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/tone_pitch.hpp"

namespace vela::platform {
namespace {

struct Case {
  uint32_t from;
  uint32_t to;
};

class SoundAtRate : public ::testing::TestWithParam<Case> {};

TEST_P(SoundAtRate, KeepsTheLengthInTimeAndThePitch) {
  const Case c = GetParam();
  std::vector<float> tone(static_cast<size_t>(0.3 * c.from) + 7);  // not whole milliseconds
  for (size_t k = 0; k < tone.size(); ++k) {
    tone[k] = static_cast<float>(
        0.5 * std::sin(2 * std::numbers::pi * 700 * static_cast<double>(k) / c.from));
  }
  const std::vector<float> out = sound_at_rate(tone, c.from, c.to);
  EXPECT_EQ(out.size(), static_cast<size_t>(std::llround(static_cast<double>(tone.size()) * c.to /
                                                         static_cast<double>(c.from))));
  EXPECT_NEAR(testing::tone_pitch(out, c.to), 700, 2);
  // Not faded: the middle keeps the tone's level.
  float peak = 0;
  for (size_t k = out.size() / 3; k < 2 * out.size() / 3; ++k) {
    peak = std::max(peak, std::fabs(out[k]));
  }
  EXPECT_NEAR(peak, 0.5, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Rates, SoundAtRate,
                         ::testing::Values(Case{8000, 48000}, Case{16000, 48000},
                                           Case{44100, 48000}, Case{48000, 48000},
                                           Case{48000, 8000}));

TEST(SoundAtRate, NothingGivesNothing) {
  EXPECT_TRUE(sound_at_rate({}, 8000, 48000).empty());
}

}  // namespace
}  // namespace vela::platform
