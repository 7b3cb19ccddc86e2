// Tests of the software comparator: keyed HSCW tones in white noise at several pitches, rates
// and signal-to-noise ratios, noise alone, burst edges and the accuracy of each change.
#include "platform/dsp/comparator.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/soundcard_signals.hpp"

namespace vela::testing {
namespace {

using namespace std::chrono_literals;
using platform::Comparator;
using platform::Mark;
using platform::Nanos;

// "QQ1QQ QQ0QQ 26 26" at 1000 letters a minute (6 ms dots), starting after one second of
// noise (the comparator's warm-up), with a second of noise after it.
std::vector<Mark> hscw_text(Nanos& total) {
  Nanos length;
  auto marks = morse_marks("QQ1QQ QQ0QQ 26 26", 6ms, &length);
  for (Mark& m : marks) {
    m.start += 1s;
    m.end += 1s;
  }
  total = length + 2s;
  return marks;
}

// The changes that fall inside a mark widened by `periods` tone periods on either side.
std::vector<double> changes_near(const std::vector<Nanos>& changes, const Mark& m, double hz,
                                 double periods) {
  std::vector<double> in;
  for (Nanos t : changes) {
    const double s = to_s(t);
    if (s > to_s(m.start) - periods / hz && s < to_s(m.end) + periods / hz) in.push_back(s);
  }
  return in;
}

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

struct ToneCase {
  uint32_t rate;
  double hz;
  double snr_db;
  double edge_periods = 1.0;  // tolerance on the burst edges and around them, in tone periods
};

class KeyedToneTest : public ::testing::TestWithParam<ToneCase> {};

// Once the tone is 10 dB above the noise: every mark gives changes, its first and last change
// lie within one tone period of its true edges, and the half-periods between changes give the
// tone within 1%. No change falls in a space away from the marks.
TEST_P(KeyedToneTest, HalfPeriodsAndEdgesFollowTheTone) {
  const ToneCase tc = GetParam();
  Nanos total;
  const auto marks = hscw_text(total);
  KeyedTone k;
  k.rate = tc.rate;
  k.tone_hz = tc.hz;
  k.snr_db = tc.snr_db;
  const Rendered r = render_keyed(k, marks, total);
  Comparator c(tc.rate);
  const auto changes = compare(c, r.samples);

  std::vector<double> half_periods, inner;
  size_t near_marks = 0;
  for (const Mark& m : marks) {
    const auto in = changes_near(changes, m, tc.hz, tc.edge_periods);
    near_marks += in.size();
    ASSERT_GE(in.size(), 4u) << "mark at " << to_s(m.start) << " s";
    const double edge = tc.edge_periods / tc.hz;
    EXPECT_NEAR(in.front(), to_s(m.start), edge) << "rise at " << to_s(m.start) << " s";
    EXPECT_NEAR(in.back(), to_s(m.end), edge) << "fall at " << to_s(m.end) << " s";
    for (size_t i = 1; i < in.size(); ++i) {
      const double hp = (in[i] - in[i - 1]) * 2.0 * tc.hz;
      half_periods.push_back(hp);
      if (i > 1 && i + 1 < in.size()) inner.push_back(hp);
    }
  }
  EXPECT_EQ(near_marks, changes.size()) << "changes away from every mark";
  EXPECT_NEAR(median(half_periods), 1.0, 0.01);
  double mean = 0;
  for (double v : inner) mean += v;
  mean /= static_cast<double>(inner.size());
  EXPECT_NEAR(mean, 1.0, 0.01) << "mean half-period inside the marks, in half-periods of the tone";
}

INSTANTIATE_TEST_SUITE_P(
    PitchesRatesAndNoise, KeyedToneTest,
    ::testing::Values(ToneCase{48000, 500, 10}, ToneCase{48000, 1000, 10},
                      ToneCase{48000, 2000, 10}, ToneCase{48000, 1000, 30},
                      ToneCase{44100, 1000, 10}, ToneCase{16000, 500, 15},
                      ToneCase{22050, 1000, 60}, ToneCase{8000, 1000, 13}, ToneCase{8000, 2000, 13},
                      // Between two filter centres.
                      ToneCase{48000, 730, 10}, ToneCase{48000, 1130, 10},
                      // At 8 kHz the whole noise falls within 4 kHz, 8 dB more of it in each filter
                      // than at 48 kHz: at 10 dB the hysteresis clips the edges a little more than
                      // one period, and the lower hysteresis inside a mark lets noise on the
                      // filter's skirts give a change up to a quarter period beyond one.
                      ToneCase{8000, 1000, 10, 1.25}, ToneCase{8000, 2000, 10, 1.25}),
    [](const ::testing::TestParamInfo<ToneCase>& p) {
      return std::to_string(p.param.rate) + "Hz_tone" +
             std::to_string(static_cast<int>(p.param.hz)) + "_snr" +
             std::to_string(static_cast<int>(p.param.snr_db)) +
             (p.param.edge_periods > 1.0 ? "_wide_edges" : "");
    });

// A tone only 6 dB above the noise in 2.5 kHz, too weak for the noise hysteresis on a single
// half-period, still gives nearly all its crossings inside the marks once the floor is known,
// and the noise between the sendings gives none.
TEST(Comparator, WeakToneGivesItsCrossingsInsideTheMarks) {
  Nanos length;
  std::vector<Mark> marks;
  for (Nanos start : {2s, 4s, 6s}) {
    for (const Mark& m : morse_marks("QQ1QQ QQ0QQ 26 26", 6ms, &length)) {
      marks.push_back({m.start + start, m.end + start});
    }
  }
  KeyedTone k;
  k.snr_db = 6;
  k.snr_band_hz = 2500;
  const Rendered r = render_keyed(k, marks, 8s);
  Comparator c(k.rate);
  const auto changes = compare(c, r.samples);
  size_t on_crossings = 0;
  for (Nanos t : changes) {
    const double s = to_s(t);
    if (to_nearest_crossing(r.crossings_s, s) < 0.25 / k.tone_hz) ++on_crossings;
    const bool near_a_mark = std::any_of(marks.begin(), marks.end(), [s](const Mark& m) {
      return s > to_s(m.start) - 0.01 && s < to_s(m.end) + 0.01;
    });
    EXPECT_TRUE(near_a_mark) << "change at " << s << " s in the noise";
  }
  EXPECT_GT(static_cast<double>(on_crossings), 0.9 * static_cast<double>(r.crossings_s.size()));
}

// With the tone well above the noise each change lies on a true zero crossing of the tone: the
// filters' delay is taken out and the crossing is interpolated between samples.
TEST(Comparator, ChangesLieOnTheTrueZeroCrossings) {
  for (uint32_t rate : {8000u, 48000u}) {
    Nanos total;
    const auto marks = hscw_text(total);
    KeyedTone k;
    k.rate = rate;
    k.snr_db = 40;
    const Rendered r = render_keyed(k, marks, total);
    Comparator c(rate);
    const auto changes = compare(c, r.samples);
    // Away from the edges, where the filter's transient is over.
    const auto inside = [&marks](double s, double margin) {
      return std::any_of(marks.begin(), marks.end(), [&](const Mark& m) {
        return s > to_s(m.start) + margin && s < to_s(m.end) - margin;
      });
    };
    std::vector<double> errors_us;
    size_t expected = 0;
    for (double s : r.crossings_s) expected += inside(s, 2e-3) ? 1 : 0;
    for (Nanos t : changes) {
      const double s = to_s(t);
      const double e = to_nearest_crossing(r.crossings_s, s);
      if (e < 0.25e-3 && inside(s, 2e-3)) errors_us.push_back(e * 1e6);
    }
    ASSERT_EQ(errors_us.size(), expected) << rate << " Hz";
    EXPECT_LT(median(errors_us), 1.0) << rate << " Hz";
    std::sort(errors_us.begin(), errors_us.end());
    EXPECT_LT(errors_us[errors_us.size() * 99 / 100], 5.0) << rate << " Hz";
  }
}

// Noise alone, at any level and rate, gives no change once the floor is measured; nor does
// digital silence.
TEST(Comparator, NoiseAloneGivesNoChange) {
  struct NoiseCase {
    uint32_t rate;
    double rms;
  };
  for (const NoiseCase nc : {NoiseCase{48000, 0.3}, NoiseCase{48000, 1e-4}, NoiseCase{8000, 0.1},
                             NoiseCase{11025, 0.02}, NoiseCase{44100, 0.05}}) {
    Comparator c(nc.rate);
    const auto changes = compare(c, white_noise(nc.rate, nc.rms, 30s, nc.rate));
    EXPECT_TRUE(changes.empty()) << nc.rate << " Hz, rms " << nc.rms << ": " << changes.size()
                                 << " changes, first at " << to_s(changes.front()) << " s";
  }
  Comparator quiet(48000);
  EXPECT_TRUE(compare(quiet, std::vector<float>(48000 * 5, 0.0f)).empty());
}

// When the noise rises, the floor follows it within its window: until then the louder noise
// clears the old hysteresis, afterwards it gives no change again. When it falls, nothing.
TEST(Comparator, TheFloorFollowsTheNoiseLevel) {
  struct LevelCase {
    double before, after;
  };
  for (const LevelCase lc : {LevelCase{0.01, 0.03}, LevelCase{0.01, 0.3}, LevelCase{0.1, 0.01}}) {
    auto samples = white_noise(48000, lc.before, 5s, 1);
    const auto louder = white_noise(48000, lc.after, 7s, 2);
    samples.insert(samples.end(), louder.begin(), louder.end());
    Comparator c(48000);
    const auto changes = compare(c, samples);
    const Nanos settled = 5s + platform::ComparatorSettings{}.floor_window;
    for (Nanos t : changes) {
      // The filters see the change of level half their length early.
      EXPECT_GT(t, 5s - 3ms) << lc.before << " to " << lc.after;
      EXPECT_LT(t, settled) << lc.before << " to " << lc.after;
    }
  }
}

// A tone too weak to clear the hysteresis is not reported as a stream of noise changes.
TEST(Comparator, ToneBelowTheNoiseGivesNoChange) {
  Nanos total;
  const auto marks = hscw_text(total);
  KeyedTone k;
  k.snr_db = -25;
  Comparator c(48000);
  EXPECT_TRUE(compare(c, render_keyed(k, marks, total).samples).empty());
}

// The time stamps follow the times given with each block (a source's clock), whatever the
// block size.
TEST(Comparator, ChangesFollowTheBlockTimes) {
  Nanos total;
  const auto marks = hscw_text(total);
  KeyedTone k;
  k.snr_db = 30;
  const Rendered r = render_keyed(k, marks, total);
  Comparator whole(48000), shifted(48000);
  const auto reference = compare(whole, r.samples, 4096);
  std::vector<Nanos> moved;
  const Nanos offset = 1234567891ns;
  for (size_t i = 0; i < r.samples.size(); i += 37) {
    const size_t len = std::min<size_t>(37, r.samples.size() - i);
    shifted.process({r.samples.data() + i, len},
                    offset + Nanos{std::llround(static_cast<double>(i) * 1e9 / 48000)}, moved);
  }
  ASSERT_EQ(moved.size(), reference.size());
  ASSERT_FALSE(moved.empty());
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_NEAR(static_cast<double>((moved[i] - offset - reference[i]).count()), 0.0, 2.0);
  }
}

}  // namespace
}  // namespace vela::testing
