// The time stretcher on keyed tones in noise: the pitch kept, the sound made ratio times longer,
// a restart forgetting the sound before it.
#include "platform/dsp/time_stretcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "support/ping_sound.hpp"
#include "support/tone_pitch.hpp"

namespace vela::platform {
namespace {

testing::Ping keyed_ping(uint32_t rate, double hz, uint32_t seed = 1) {
  testing::PingParams p;
  p.text = "CQ F6";
  p.tone_hz = hz;
  p.rate = rate;
  p.snr_db = 20;
  p.edge_s = 0.001;
  p.lead_s = 0.1;
  p.seed = seed;
  return testing::make_ping(p);
}

std::vector<float> keyed_tone(uint32_t rate, double hz, uint32_t seed = 1) {
  return keyed_ping(rate, hz, seed).samples;
}

// Fed in 10 ms blocks, the last one marked, as the playback feeds it.
std::vector<float> stretch(TimeStretcher& s, const std::vector<float>& in) {
  std::vector<float> out;
  std::span<const float> rest(in);
  const size_t block = s.rate() / 100;
  while (!rest.empty()) {
    const size_t n = std::min(block, rest.size());
    s.feed(rest.first(n), n == rest.size(), out);
    rest = rest.subspan(n);
  }
  return out;
}

struct Case {
  uint32_t rate;
  double tone_hz;
  double ratio;
};

class TimeStretcherCase : public ::testing::TestWithParam<Case> {};

TEST_P(TimeStretcherCase, KeepsThePitchAndMakesTheSoundRatioTimesLonger) {
  const Case c = GetParam();
  const testing::Ping ping = keyed_ping(c.rate, c.tone_hz);
  const std::vector<float>& in = ping.samples;
  TimeStretcher s(c.rate, c.ratio);
  const std::vector<float> out = stretch(s, in);

  EXPECT_EQ(out.size(),
            static_cast<size_t>(std::llround(static_cast<double>(in.size()) * c.ratio)));
  const double pitch_in = testing::tone_pitch(in, c.rate);
  EXPECT_NEAR(pitch_in, c.tone_hz, c.tone_hz * 0.005);
  EXPECT_NEAR(testing::tone_pitch(out, c.rate), pitch_in, pitch_in * 0.01);
  // The keyed text itself, not only the sample count, lasts ratio times as long.
  const double spread_in = testing::tone_spread_s(in, c.rate, pitch_in, 0.002);
  const double spread_out = testing::tone_spread_s(out, c.rate, pitch_in, 0.002 * c.ratio);
  EXPECT_NEAR(spread_out / spread_in, c.ratio, c.ratio * 0.025);
  // Each mark is heard at ratio times its place: the marks' centres ratio times farther apart,
  // and most of them less than half a stretched dot from their place (more, and a dot's gap
  // would seem to close), give or take the smear of the stretcher's window on each edge.
  const auto in_marks =
      testing::marks_heard(in, c.rate, pitch_in, 0.002, testing::mark_stretches(ping));
  const auto out_marks = testing::marks_heard(out, c.rate, pitch_in, 0.002 * c.ratio,
                                              testing::mark_stretches(ping, c.ratio));
  EXPECT_NEAR(testing::centres_slope(in_marks, out_marks), c.ratio, c.ratio * 0.01);
  std::vector<double> offsets;
  for (size_t i = 0; i < in_marks.size(); ++i) {
    offsets.push_back(std::fabs(out_marks[i].centre - in_marks[i].centre * c.ratio));
  }
  std::nth_element(offsets.begin(), offsets.begin() + std::ssize(offsets) / 2, offsets.end());
  EXPECT_LT(offsets[offsets.size() / 2], 0.5 * ping.dot_s * c.rate * c.ratio);
}

INSTANTIATE_TEST_SUITE_P(Ratios, TimeStretcherCase,
                         ::testing::Values(Case{48000, 1000, 1}, Case{48000, 600, 2},
                                           Case{48000, 1500, 5}, Case{8000, 2000, 12},
                                           Case{16000, 800, 20}, Case{48000, 600, 12},
                                           Case{48000, 600, 20}));

TEST(TimeStretcher, TakesARatioAboveItsBoundAsTheBound) {
  TimeStretcher s(8000, 50);
  EXPECT_EQ(s.ratio(), TimeStretcher::kMaxRatio);
  const std::vector<float> in = keyed_tone(8000, 1000);
  EXPECT_EQ(stretch(s, in).size(), static_cast<size_t>(std::llround(static_cast<double>(in.size()) *
                                                                    TimeStretcher::kMaxRatio)));
}

TEST(TimeStretcher, ARestartForgetsTheSoundBeforeIt) {
  const std::vector<float> first = keyed_tone(8000, 700, 3);
  const std::vector<float> second = keyed_tone(8000, 1400, 4);
  TimeStretcher fresh(8000, 4);
  const std::vector<float> want = stretch(fresh, second);

  TimeStretcher reused(8000, 4);
  std::vector<float> discarded;
  // Half of a sound, cut off without its end, as a move through the buffer does.
  reused.feed(std::span<const float>(first).first(first.size() / 2), false, discarded);
  reused.restart();
  const std::vector<float> got = stretch(reused, second);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) ASSERT_NEAR(got[k], want[k], 1e-4f) << "sample " << k;
}

}  // namespace
}  // namespace vela::platform
