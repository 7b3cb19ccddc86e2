// Tests of the square-wave renderer: pitch, flip timing over long runs, phase continuity across
// render calls, rest, and the DC blocker.
#include "platform/dsp/square_wave.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/dsp/pcm_analysis.hpp"
#include "platform/types.hpp"

namespace vela::platform::linux_dev {
namespace {

constexpr int16_t kAmp = 12000;
constexpr double kS = static_cast<double>(kTimerStepsPerSecond);

struct ToneCase {
  uint32_t rate;
  int64_t half_period_steps;  // what one captured half-period of the tone holds
};

class SquareWavePitch : public ::testing::TestWithParam<ToneCase> {};

// Flips every h steps for two seconds: every recovered flip lies where h * n steps falls in
// samples, so the pitch is right and no rounding piles up (rounding each half-period to whole
// samples would drift by many samples over thousands of flips).
TEST_P(SquareWavePitch, FlipsFallAtExactStepTimesOverLongRuns) {
  const auto [rate, h] = GetParam();
  SquareWaveRenderer r(rate, kAmp);
  std::vector<int16_t> out;
  const int64_t flips = 2 * kTimerStepsPerSecond / h;
  for (int64_t n = 1; n <= flips; ++n) {
    r.advance_to(n * h, out);
    r.flip();
  }
  r.advance_to((flips + 1) * h, out);

  const std::vector<double> got = flip_times(out, kAmp);
  ASSERT_EQ(got.size(), static_cast<size_t>(flips));
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const double exact = static_cast<double>(static_cast<int64_t>(i + 1) * h) * rate / kS;
    worst = std::max(worst, std::abs(got[i] - exact));
  }
  EXPECT_LT(worst, 0.001) << "flip time error in samples";

  const double period_samples = 2.0 * (got.back() - got.front()) / static_cast<double>(flips - 1);
  const double pitch = rate / period_samples;
  const double expected = kS / (2.0 * static_cast<double>(h));
  EXPECT_NEAR(pitch / expected, 1.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Tones, SquareWavePitch,
                         ::testing::Values(ToneCase{48000, 1193},  // 1000 Hz
                                           ToneCase{48000, 2983},  // 400 Hz
                                           ToneCase{48000, 597},   // 2000 Hz
                                           ToneCase{44100, 1193}, ToneCase{44100, 701},
                                           ToneCase{8000, 1193}));

// The same flips rendered in one call or in many small irregular pieces give the same samples.
TEST(SquareWave, RenderingInPiecesIsPhaseContinuous) {
  SquareWaveRenderer whole(48000, kAmp), pieces(48000, kAmp);
  std::vector<int16_t> a, b;
  int64_t t = 0, cut = 0;
  for (int n = 0; n < 3000; ++n) {
    t += 1193 + (n % 7) * 13;
    whole.advance_to(t, a);
    whole.flip();
    while (cut + 41 < t) {
      cut += 37 + (n % 5);
      pieces.advance_to(cut, b);
    }
    pieces.advance_to(t, b);
    pieces.flip();
  }
  whole.advance_to(t + 5000, a);
  pieces.advance_to(t + 5000, b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(whole.position_steps(), t + 5000);
}

TEST(SquareWave, RestsAtZeroAndHoldsFullLevelsBetweenFlips) {
  SquareWaveRenderer r(48000, kAmp);
  std::vector<int16_t> out;
  // Sample 480 ends at 480 * S / R = 23863.64 steps: 23864 steps of rest give 480 zeros.
  r.advance_to(23864, out);
  ASSERT_EQ(out.size(), 480u);
  for (int16_t v : out) ASSERT_EQ(v, 0);
  r.flip();
  r.advance_to(2 * 23864, out);  // the flip falls inside sample 480, 0.36 of a sample early
  EXPECT_GT(out[480], 0);
  EXPECT_LT(out[480], kAmp);
  EXPECT_EQ(out.back(), kAmp);
  r.flip();
  r.advance_to(kTimerStepsPerSecond * 3 / 100, out);
  EXPECT_EQ(out.back(), -kAmp);
  r.rest();
  r.advance_to(kTimerStepsPerSecond * 4 / 100, out);
  EXPECT_EQ(out.back(), 0);
  // A time already passed adds nothing.
  const size_t n = out.size();
  r.advance_to(10, out);
  EXPECT_EQ(out.size(), n);
}

TEST(DcBlocker, HeldLevelFadesAndToneKeepsItsCrossings) {
  const uint32_t rate = 48000;
  DcBlocker dc(rate);
  std::vector<int16_t> held(rate, kAmp);
  dc.process(held, 0);
  EXPECT_LT(std::abs(held.back()), kAmp / 100);

  // A 1 kHz tone after the fade swings around zero with a sign change every half-period.
  std::vector<int16_t> tone;
  for (uint32_t i = 0; i < rate / 10; ++i) tone.push_back((i / 24) % 2 ? kAmp : -kAmp);
  const size_t from = tone.size() / 2;
  dc.process(tone, 0);
  int changes = 0;
  for (size_t i = from + 1; i < tone.size(); ++i) {
    ASSERT_LE(std::abs(tone[i]), 2 * kAmp + 1);
    if ((tone[i] > 0) != (tone[i - 1] > 0)) ++changes;
  }
  EXPECT_EQ(changes, static_cast<int>((tone.size() - from) / 24) - 1);
}

}  // namespace
}  // namespace vela::platform::linux_dev
