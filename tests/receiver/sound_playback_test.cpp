// The playback of the frozen sound on simulated devices: the span asked for, the sound played
// stretched at its pitch, the keys and shift keys, the position bar, and the square wave when
// there is no sound to play.
#include "receiver/sound_playback.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/dsp/time_stretcher.hpp"
#include "receiver/playback.hpp"
#include "support/receiver_fixture.hpp"
#include "support/tone_pitch.hpp"

namespace vela {
namespace {

using namespace std::chrono_literals;
using platform::Nanos;
using testing::ReceiverStation;

// The source's rate; the playback brings the sound to the card's, kRateRelecture.
constexpr uint32_t kRate = 8000;

// The received sound of a sound source, holding one stretch of sound for any span asked.
class HeldSound : public platform::ReceivedSound {
 public:
  explicit HeldSound(std::vector<float> samples) : samples_(std::move(samples)) {}
  uint32_t rate() const override { return kRate; }
  Nanos copy(Nanos from, Nanos to, std::vector<float>& samples) const override {
    asked.emplace_back(from, to);
    samples = samples_;
    return samples_.empty() ? to : from;
  }
  mutable std::vector<std::pair<Nanos, Nanos>> asked;

 private:
  std::vector<float> samples_;
};

// `seconds` of a quiet tone at `hz` (peak 0.1).
std::vector<float> tone(double hz, double seconds) {
  std::vector<float> v(static_cast<size_t>(seconds * kRate));
  for (size_t k = 0; k < v.size(); ++k) {
    v[k] = static_cast<float>(0.1 *
                              std::sin(2 * std::numbers::pi * hz * static_cast<double>(k) / kRate));
  }
  return v;
}

// A station frozen by the key over [5 s, 7 s], with a small smoothed capture, set to play the
// sound of `held` (null: the DSR line, which has none).
void gelee(ReceiverStation& s, HeldSound* held, uint16_t dee,
           Relecture relecture = Relecture::son) {
  s.fill({40, 40, 40, 40});
  s.st.lisse = 1;
  s.st.min = 0;
  s.st.dee = dee;
  s.st.dec = 1;
  s.station.reglages.relecture = relecture;
  s.station.dev.sound = held;
  s.station.dernier_gel = Gel{Gel::Cause::touche, Nanos{5s}, Nanos{7s}, 1};
}

std::vector<float> played(const ReceiverStation& s) {
  std::vector<float> all;
  for (const auto& block : s.sim.speaker.played_sound()) {
    EXPECT_EQ(block.rate, kRateRelecture);
    all.insert(all.end(), block.samples.begin(), block.samples.end());
  }
  return all;
}

class SoundPlaybackDee : public ::testing::TestWithParam<uint16_t> {};

TEST_P(SoundPlaybackDee, PlaysTheFrozenSpanDeeTimesLongerAtItsPitch) {
  const uint16_t dee = GetParam();
  ReceiverStation s;
  HeldSound held(tone(900, 0.3));  // 30 slices of 10 ms
  gelee(s, &held, dee);
  decode(s.station);

  ASSERT_EQ(held.asked.size(), 1u);
  EXPECT_EQ(held.asked[0], std::make_pair(Nanos{5s}, Nanos{7s}));
  const std::vector<float> out = played(s);
  // Past the stretcher's bound the sound is stretched as far as the bound.
  const auto stretched =
      static_cast<uint64_t>(std::min<double>(dee, platform::TimeStretcher::kMaxRatio));
  // Played at the card's rate: 0.3 s of it, dee times.
  ASSERT_EQ(out.size(), 14400u * stretched);
  EXPECT_NEAR(testing::tone_pitch(out, kRateRelecture), 900, 9);
  // Levelled: the quiet capture is brought up to about -3 dBFS.
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_NEAR(peak, 0.7, 0.15);
  // Paced by the speaker: the playback lasted as long as the sound it played.
  EXPECT_EQ(s.sim.speaker.playback_steps(),
            14400u * stretched * platform::kTimerStepsPerSecond / kRateRelecture);
  EXPECT_TRUE(s.sim.speaker.playback_flips().empty());
  EXPECT_EQ(s.sim.console.row_text(25).substr(0, 13), "nbt=30 cour=0");
}

INSTANTIATE_TEST_SUITE_P(Dee, SoundPlaybackDee, ::testing::Values(1, 3, 8, 25));

TEST(SoundPlayback, DeeZeroPlaysNothing) {
  ReceiverStation s;
  HeldSound held(tone(900, 0.3));
  gelee(s, &held, 0);
  decode(s.station);
  EXPECT_TRUE(played(s).empty());
  EXPECT_EQ(s.sim.speaker.playbacks(), 1);
}

TEST(SoundPlayback, AWaitingKeyStopsItAndStaysWaiting) {
  ReceiverStation s;
  HeldSound held(tone(900, 0.3));
  gelee(s, &held, 4);  // 1.2 s of sound
  s.sim.keyboard.type("x");
  decode(s.station);
  EXPECT_TRUE(played(s).empty());
  EXPECT_EQ(s.sim.keyboard.waiting(), 1u);

  ReceiverStation later;
  HeldSound held2(tone(900, 0.3));
  gelee(later, &held2, 4);
  const Nanos start = later.sim.clock.now();
  later.sim.keyboard.type_at(start + 300ms, "x");
  decode(later.station);
  // Stopped within a piece of 20 ms after the key, not at the end of the 1.2 s.
  const double heard_s = static_cast<double>(played(later).size()) / kRateRelecture;
  EXPECT_GE(heard_s, 0.3);
  EXPECT_LE(heard_s, 0.3 + 0.02 + 1e-9);
  EXPECT_EQ(later.sim.keyboard.waiting(), 1u);
}

struct ShiftCase {
  const char* name;
  platform::Shifts held;
  size_t slices_played;
  const char* bar;
};

class SoundPlaybackShifts : public ::testing::TestWithParam<ShiftCase> {};

// The square-wave playback's moves, by slices: 10 per slice played, a move past either end
// ending the playback.
TEST_P(SoundPlaybackShifts, HeldShiftMovesTenSlicesPerSlicePlayed) {
  ReceiverStation s;
  HeldSound held(tone(1200, 0.4));  // 40 slices
  gelee(s, &held, 2);
  s.sim.keyboard.shifts_at(s.sim.clock.now(), GetParam().held);
  s.sim.clock.wait_until(s.sim.clock.now());
  decode(s.station);
  EXPECT_EQ(played(s).size(), GetParam().slices_played * 480 * 2);
  const std::string bar = GetParam().bar;
  EXPECT_EQ(s.sim.console.row_text(25).substr(0, bar.size()), bar);
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, SoundPlaybackShifts,
    ::testing::Values(ShiftCase{"None", {false, false}, 40, "nbt=40 cour=0 "},
                      // Slices 10, 21 and 32; the move from 32 reaches 43, past the end.
                      ShiftCase{"RightAdvancesEleven", {false, true}, 3, "nbt=40 cour=43"},
                      ShiftCase{"LeftFromTheStartEnds", {true, false}, 0, "nbt=40 cour=65526"},
                      ShiftCase{"BothCancel", {true, true}, 40, "nbt=40 cour=39"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(SoundPlayback, AMoveRestartsTheStretchAtTheSliceMovedTo) {
  ReceiverStation s;
  // 0.2 s at 700 Hz then 0.2 s at 1400 Hz: a jump from the start into the second half plays
  // the second tone only.
  std::vector<float> sound = tone(700, 0.2);
  const std::vector<float> high = tone(1400, 0.2);
  sound.insert(sound.end(), high.begin(), high.end());
  HeldSound held(sound);
  gelee(s, &held, 3);
  const Nanos start = s.sim.clock.now();
  s.sim.keyboard.shifts_at(start, {false, true});
  s.sim.clock.wait_until(start);
  // Released after the first slice played (slice 10 then 21: held over 2 slices of 30 ms).
  s.sim.keyboard.shifts_at(start + 50ms, {false, false});
  decode(s.station);
  const auto& blocks = s.sim.speaker.played_sound();
  ASSERT_FALSE(blocks.empty());
  // The sound from slice 21 on (past the first 30 ms) is the high tone.
  std::vector<float> tail;
  for (const auto& b : blocks) {
    if (b.at_steps >= static_cast<uint64_t>(platform::timer_steps_at(Nanos{70ms}))) {
      tail.insert(tail.end(), b.samples.begin(), b.samples.end());
    }
  }
  ASSERT_GT(tail.size(), kRateRelecture * 0.3);
  EXPECT_NEAR(testing::tone_pitch(tail, kRateRelecture), 1400, 14);
}

struct FallbackCase {
  const char* name;
  Relecture relecture;
  bool source_has_sound;  // false: the DSR line
  bool span_kept;
};

class SoundPlaybackFallback : public ::testing::TestWithParam<FallbackCase> {};

// Without sound for the span, or with playback = square, the square wave plays as always.
TEST_P(SoundPlaybackFallback, PlaysTheSquareWave) {
  const FallbackCase c = GetParam();
  ReceiverStation s;
  HeldSound held(c.span_kept ? tone(900, 0.3) : std::vector<float>{});
  gelee(s, c.source_has_sound ? &held : nullptr, 2, c.relecture);
  decode(s.station);
  EXPECT_TRUE(s.sim.speaker.played_sound().empty());
  // Four entries of 40 above the minimum 0, each played twice: eight flips.
  EXPECT_EQ(s.sim.speaker.playback_flips().size(), 8u);
  EXPECT_EQ(s.sim.console.row_text(25).substr(0, 12), "nbt=4 cour=0");
  if (c.relecture == Relecture::carree) {
    EXPECT_TRUE(held.asked.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundPlaybackFallback,
    ::testing::Values(FallbackCase{"DsrLine", Relecture::son, false, false},
                      FallbackCase{"SpanNoLongerKept", Relecture::son, true, false},
                      FallbackCase{"SquareChosen", Relecture::carree, true, true}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(SoundPlayback, KeepsTheNewestSlicesOfALongSpan) {
  ReceiverStation s;
  // 101 s: one second more than the bar's 10000 slices; the oldest second is left out.
  std::vector<float> sound(101 * kRate, 0.0f);
  sound.back() = 0.5f;
  HeldSound held(std::move(sound));
  gelee(s, &held, 1);
  const auto son = son_du_gel(s.station);
  ASSERT_TRUE(son.has_value());
  EXPECT_EQ(son->tranches, kTranchesMax);
  EXPECT_EQ(son->rate, kRateRelecture);
  EXPECT_EQ(son->echantillons.size(), size_t{kTranchesMax} * kRateRelecture / kTranchesParSeconde);
  // The click at the very end is kept: the loudest sample, levelled, lies in the last slice.
  const auto loudest =
      std::max_element(son->echantillons.begin(), son->echantillons.end(),
                       [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_NEAR(std::fabs(*loudest), 0.7f, 1e-6f);
  EXPECT_GE(loudest - son->echantillons.begin(),
            std::ssize(son->echantillons) - kRateRelecture / kTranchesParSeconde);
}

}  // namespace
}  // namespace vela
