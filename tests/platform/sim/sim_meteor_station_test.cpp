// Tests of the simulated meteor-scatter station: the same seed gives the same audio, pings have
// the promised shapes, and through the comparator the pings carry the tone and the Morse rhythm.
#include "platform/sim/sim_meteor_station.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/radio_devices.hpp"
#include "platform/dsp/comparator.hpp"
#include "support/soundcard_signals.hpp"

namespace vela::testing {
namespace {

using namespace std::chrono_literals;
using platform::Nanos;
using platform::sim::MeteorAudio;
using platform::sim::MeteorScript;
using platform::sim::Ping;

std::vector<float> render(MeteorAudio& audio, Nanos length) {
  std::vector<float> s(static_cast<size_t>(to_s(length) * audio.rate()));
  audio.render(s);
  return s;
}

TEST(SimMeteorStation, TheSeedFixesTheAudio) {
  const MeteorScript a = app::simulated_sky(7), b = app::simulated_sky(7);
  MeteorAudio first(a), again(b);
  EXPECT_EQ(render(first, 20s), render(again, 20s));
  const MeteorScript c = app::simulated_sky(8);
  MeteorAudio other(c), third(a);
  EXPECT_NE(render(other, 20s), render(third, 20s));
}

// The sound rendered block by block (the phase by a rotating phasor, the decays by a product) is
// the tone the envelope and keying describe, to float rounding, at every sample of long decays
// and long bursts. The noise is made negligible beside a tone 100 dB above it.
TEST(SimMeteorStation, BlocksRenderTheEnvelopeTimesTheTone) {
  MeteorScript script = app::simulated_sky(3);
  script.noise_rms = 1e-6;
  script.peak_snr_db_low = script.peak_snr_db_high = 100.0;
  MeteorAudio audio(script);
  std::vector<float> block(320);
  const double w = 2.0 * std::numbers::pi * audio.tone_hz() / script.rate;
  double worst = 0;
  int64_t n = 0, toned = 0;
  for (int b = 0; b < 60 * 50; ++b) {
    audio.render(block);
    for (float v : block) {
      const Nanos t{std::llround(static_cast<double>(n) / script.rate * 1e9)};
      const double tone = audio.amplitude(t) * audio.key(t) * std::sin(w * static_cast<double>(n));
      if (tone != 0) ++toned;
      worst = std::max(worst, std::abs(static_cast<double>(v) - tone));
      ++n;
    }
  }
  EXPECT_GT(toned, 16000 * 5);  // several seconds of tone were compared
  EXPECT_LT(worst, 2e-5);       // the peak is about 0.1: noise and float rounding only
}

// Pings keep coming at random moments, decay in 0.1 to 2 s, and some are long bursts.
TEST(SimMeteorStation, PingsHaveTheirShapes) {
  MeteorAudio audio(app::simulated_sky(1));
  render(audio, 180s);
  const auto& pings = audio.pings();
  ASSERT_GE(pings.size(), 15u);
  int long_bursts = 0;
  std::vector<double> intervals;
  for (size_t i = 0; i < pings.size(); ++i) {
    const Ping& p = pings[i];
    EXPECT_GE(p.decay, 100ms);
    EXPECT_LE(p.decay, 2s);
    if (p.plateau > Nanos{0}) {
      ++long_bursts;
      EXPECT_GE(p.plateau, 1s);
    }
    if (i > 0) intervals.push_back(to_s(p.start - pings[i - 1].start));
  }
  EXPECT_GE(long_bursts, 1);
  // Random moments: the intervals spread (an exponential law), they are not one period.
  std::sort(intervals.begin(), intervals.end());
  EXPECT_LT(intervals[intervals.size() / 4] * 2.0, intervals[intervals.size() * 3 / 4]);
  // A sudden rise: the amplitude is at its peak within a few milliseconds of the start.
  const Ping& p = pings[1];
  EXPECT_GT(audio.amplitude(p.start + 3ms) - audio.amplitude(p.start - 1ms), 0.9 * p.amplitude);
}

// Through the comparator: changes come only during pings, at the station's pitch, and where the
// ping is strong they are grouped in marks of 1 or 3 dots with gaps of 1, 3 or 7 dots.
TEST(SimMeteorStation, PingsCarryTheToneAndTheMorseRhythm) {
  const MeteorScript script = app::simulated_sky(1);
  MeteorAudio audio(script);
  const auto samples = render(audio, 60s);
  platform::Comparator comparator(script.rate);
  const auto changes = compare(comparator, samples);
  ASSERT_GT(changes.size(), 1000u);

  const double hz = audio.tone_hz();
  const double period = 1.0 / hz;
  const auto in_ping = [&](Nanos t) {
    return std::any_of(audio.pings().begin(), audio.pings().end(),
                       [t](const Ping& p) { return t > p.start - 5ms && t < p.end(); });
  };
  std::vector<double> half_periods;
  const double dot = to_s(script.dot);
  const auto near_dots = [&](double seconds, std::initializer_list<int> counts) {
    return std::any_of(counts.begin(), counts.end(),
                       [&](int n) { return std::abs(seconds - n * dot) < 2.0 * period; });
  };
  const auto strong = [&](Nanos t) { return audio.amplitude(t) > 8.0 * script.noise_rms; };
  // A ping that opens in the middle of a mark shows only its end.
  const auto just_opened = [&](Nanos t) {
    return std::any_of(audio.pings().begin(), audio.pings().end(),
                       [t](const Ping& p) { return t > p.start - 5ms && t < p.start + 5ms; });
  };
  size_t gaps_checked = 0, marks_checked = 0;
  Nanos mark_start = changes.front();
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_TRUE(in_ping(changes[i])) << "change at " << to_s(changes[i]) << " s";
    if (i == 0) continue;
    const double d = to_s(changes[i] - changes[i - 1]);
    if (d < 1.5 * period / 2) {
      half_periods.push_back(d * 2.0 * hz);
      continue;
    }
    // A gap: it closes the mark that began at mark_start.
    if (strong(changes[i - 1]) && strong(changes[i]) && d < 10 * dot) {
      ++gaps_checked;
      EXPECT_TRUE(near_dots(d, {1, 3, 7})) << "gap of " << d * 1e3 << " ms at " << to_s(changes[i]);
      if (strong(mark_start) && changes[i - 1] - mark_start < 10 * script.dot &&
          mark_start > changes[0] && !just_opened(mark_start)) {
        ++marks_checked;
        const double mark = to_s(changes[i - 1] - mark_start);
        EXPECT_TRUE(near_dots(mark, {1, 3}))
            << "mark of " << mark * 1e3 << " ms at " << to_s(mark_start);
      }
    }
    mark_start = changes[i];
  }
  EXPECT_GT(gaps_checked, 50u);
  EXPECT_GT(marks_checked, 50u);
  std::nth_element(half_periods.begin(), half_periods.begin() + half_periods.size() / 2,
                   half_periods.end());
  EXPECT_NEAR(half_periods[half_periods.size() / 2], 1.0, 0.01);
}

// As a source without a clock: consecutive blocks stamped from time 0, and stop() ends it.
TEST(SimMeteorStation, SourceBlocksFollowTheSampleCount) {
  platform::sim::SimMeteorStation station(nullptr);
  std::vector<float> block;
  Nanos first{-1};
  int64_t frames = 0;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(station.read(block, first));
    EXPECT_EQ(first, Nanos{frames * 1'000'000'000 / station.rate()});
    // The block length it states (what the live echo waits for) is that of its blocks.
    EXPECT_EQ(station.block_length(),
              Nanos{static_cast<int64_t>(block.size()) * 1'000'000'000 / station.rate()});
    frames += static_cast<int64_t>(block.size());
  }
  station.stop();
  EXPECT_FALSE(station.read(block, first));
}

}  // namespace
}  // namespace vela::testing
