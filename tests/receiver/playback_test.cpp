// The slowed playback: what the speaker plays and when, the first-play smoothing, the key and
// shift-key rules, and the position bar.
#include "receiver/playback.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/receiver_lines.hpp"
#include "support/receiver_fixture.hpp"

namespace vela {
namespace {

using testing::ReceiverStation;
using Flips = std::vector<uint64_t>;

// A station holding `values` as an already smoothed capture (no first-play passes).
void prete(ReceiverStation& s, std::initializer_list<uint16_t> values, uint16_t min, uint16_t dee,
           uint16_t dec) {
  s.fill(values);
  s.st.lisse = 1;
  s.st.min = min;
  s.st.dee = dee;
  s.st.dec = dec;
}

TEST(Playback, EachEntryPlaysDeeHalfPeriodsOfWholeCountdownSteps) {
  ReceiverStation s;
  prete(s, {600, 300, 900}, /*min=*/300, /*dee=*/2, /*dec=*/7);
  decode(s.station);
  // 600 / 7 = 85 countdown steps of 7 timer steps: 595 per half-period, flipping; 300 is the
  // minimum: two silent waits of 294; 900 gives 128 x 7 = 896, flipping.
  EXPECT_EQ(s.sim.speaker.playback_flips(), (Flips{595, 1190, 2674, 3570}));
  EXPECT_EQ(s.sim.speaker.playback_steps(), 3570u);
  EXPECT_EQ(s.sim.speaker.playbacks(), 1);
  EXPECT_EQ(s.sim.clock.now(), platform::timer_steps_duration(3570));
}

struct ScaleCase {
  const char* name;
  uint16_t dee;
  uint16_t dec;
  Flips flips;
  uint64_t steps;
};

class PlaybackScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PlaybackScale, RepeatCountAndDividerSetDurationAndLength) {
  ReceiverStation s;
  prete(s, {5, 3, 0, 8}, /*min=*/3, GetParam().dee, GetParam().dec);
  decode(s.station);
  EXPECT_EQ(s.sim.speaker.playback_flips(), GetParam().flips);
  EXPECT_EQ(s.sim.speaker.playback_steps(), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackScale,
    ::testing::Values(
        // Nothing sounds, and the buffer is run through at once.
        ScaleCase{"DeeZero", 0, 1, {}, 0},
        // A divider of 0 plays as 1: never a division by zero.
        ScaleCase{"DecZeroPlaysAsOne", 1, 0, {5, 16}, 16},
        ScaleCase{"DeeThree", 3, 1, {5, 10, 15, 32, 40, 48}, 48},
        // 5 / 2 = 2 countdown steps (4 timer steps), 3 / 2 = 1 (2), 8 / 2 = 4 (8).
        ScaleCase{"DecTwoRoundsDown", 1, 2, {4, 14}, 14}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Playback, FirstPlayAfterAClearSmoothsThreeTimesThenPlaysTheSameAgain) {
  ReceiverStation s;
  s.fill({100, 3000, 100, 100, 3000, 100});
  s.st.dee = 1;
  s.st.dec = 1;
  decode(s.station);
  EXPECT_EQ(s.st.lisse, 3);
  EXPECT_EQ(s.entries(6), (std::vector<uint16_t>{1187, 700, 812, 800, 287, 12}));
  EXPECT_EQ(s.st.min, 12);
  EXPECT_EQ(s.st.max, 1187);
  EXPECT_NE(s.sim.console.row_text(8).find("lisse=03"), std::string::npos);
  const Flips first = s.sim.speaker.playback_flips();
  EXPECT_EQ(first, (Flips{1187, 1887, 2699, 3499, 3786}));  // 12 is the minimum: silent

  const std::string line = s.sim.console.row_text(8);
  decode(s.station);
  EXPECT_EQ(s.st.lisse, 3);
  EXPECT_EQ(s.sim.speaker.playback_flips(), first);
  EXPECT_EQ(s.sim.console.row_text(8), line);
}

TEST(Playback, FirstPlayClipsTheEntriesThatSmoothingLeavesAbove2000) {
  ReceiverStation s;
  s.fill({40000, 40000});
  s.st.dee = 1;
  s.st.dec = 1;
  decode(s.station);
  // Three passes leave 11808 and 5000; the clip pass caps both, and at the minimum neither
  // sounds.
  EXPECT_EQ(s.entries(2), (std::vector<uint16_t>{2000, 2000}));
  EXPECT_EQ(s.st.min, 2000);
  EXPECT_EQ(s.st.max, 2000);
  EXPECT_EQ(s.st.moy, 2000u);
  EXPECT_TRUE(s.sim.speaker.playback_flips().empty());
  EXPECT_EQ(s.sim.speaker.playback_steps(), 4000u);
}

TEST(Playback, KeyWaitingAtTheStartPlaysNothingAndStaysWaiting) {
  ReceiverStation s;
  prete(s, {600, 300, 900}, 0, 5, 1);
  s.sim.keyboard.type("x");
  decode(s.station);
  EXPECT_TRUE(s.sim.speaker.playback_flips().empty());
  EXPECT_EQ(s.sim.speaker.playback_steps(), 0u);
  EXPECT_EQ(s.sim.keyboard.waiting(), 1u);
  // The preparation still ran: statistics line and the bar at position 0.
  EXPECT_EQ(s.sim.console.row_text(8).substr(1, 9), " min=0000");
  EXPECT_EQ(s.sim.console.row_text(25).substr(0, 12), "nbt=3 cour=0");
  EXPECT_EQ(s.sim.console.row_text(11).substr(1, 78),
            "\xBA"
            "D\x82"
            "placement dans le buffer par SHIFT_DROIT (avancer) SHIFT_GAUCHE (reculer) \xBA");
}

// Entries whose values tell them apart: entry i holds i + 1, the minimum is 0, one flip per
// entry played after exactly that many timer steps.
std::vector<uint16_t> joues(const ReceiverStation& s) {
  std::vector<uint16_t> played;
  uint64_t previous = 0;
  for (uint64_t at : s.sim.speaker.playback_flips()) {
    played.push_back(static_cast<uint16_t>(at - previous - 1));
    previous = at;
  }
  return played;
}

void numerotee(ReceiverStation& s, uint16_t ee) {
  for (uint16_t i = 0; i < ee; ++i) s.st.delta_t[i] = static_cast<uint16_t>(i + 1);
  s.st.delta_ecr = ee;
  s.st.lisse = 1;
  s.st.min = 0;
  s.st.dee = 1;
  s.st.dec = 1;
}

struct ShiftCase {
  const char* name;
  platform::Shifts held;
  std::vector<uint16_t> played;
};

class PlaybackShifts : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(PlaybackShifts, HeldShiftMovesTenEntriesPerEntryPlayed) {
  ReceiverStation s;
  numerotee(s, 40);
  s.sim.keyboard.shifts_at(s.sim.clock.now(), GetParam().held);
  s.sim.clock.wait_until(s.sim.clock.now());
  decode(s.station);
  EXPECT_EQ(joues(s), GetParam().played);
}

std::vector<uint16_t> all_of(uint16_t n) {
  std::vector<uint16_t> v;
  for (uint16_t i = 0; i < n; ++i) v.push_back(i);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, PlaybackShifts,
    ::testing::Values(ShiftCase{"None", {false, false}, all_of(40)},
                      ShiftCase{"RightAdvancesEleven", {false, true}, {10, 21, 32}},
                      // From 0 back past the start: 65526, which ends the playback.
                      ShiftCase{"LeftFromTheStartEnds", {true, false}, {}},
                      // Back and forth by ten: every entry, in order.
                      ShiftCase{"BothCancel", {true, true}, all_of(40)}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Playback, KeyWaitingWithLeftShiftReplaysTheEntryTenBeforeTheEnd) {
  ReceiverStation s;
  numerotee(s, 20);  // entry 10 holds 11
  const platform::Nanos start = s.sim.clock.now();
  s.sim.keyboard.type("x");
  s.sim.keyboard.shifts_at(start, {true, false});
  s.sim.clock.wait_until(start);
  // Released during the fourth play of entry 10 (timer steps 33 to 44).
  s.sim.keyboard.shifts_at(start + platform::timer_steps_duration(40), {false, false});
  decode(s.station);
  EXPECT_EQ(joues(s), (std::vector<uint16_t>{10, 10, 10, 10}));
  EXPECT_EQ(s.sim.keyboard.waiting(), 1u);
  EXPECT_EQ(s.sim.console.row_text(25).substr(0, 14), "nbt=20 cour=10");
}

struct BarCase {
  uint16_t ee;
  uint16_t l;
  int column;
  const char* text;
};

class PositionBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(PositionBar, MarkerAtTwentyPlusSixtyTimesThePositionShare) {
  ReceiverStation s;
  s.st.ee = GetParam().ee;
  s.sim.console.window(1, 1, 80, 25);
  s.sim.console.write(std::string(80 * 24 + 79, 'z'));  // rows 1-24 and most of row 25
  affbuf(s.station, GetParam().l);
  const std::string row = s.sim.console.row_text(25);
  const std::string text = GetParam().text;
  EXPECT_EQ(row.substr(0, text.size()), text);
  std::string expected(80, ' ');
  expected.replace(0, text.size(), text);
  expected[static_cast<size_t>(GetParam().column - 1)] = '\xDB';
  EXPECT_EQ(row, expected);
  EXPECT_EQ(s.sim.console.row_text(24), std::string(80, 'z'));  // only row 25 is touched
  EXPECT_EQ(s.sim.console.cursor_row(), 1);                     // full screen again
}

INSTANTIATE_TEST_SUITE_P(Positions, PositionBar,
                         ::testing::Values(BarCase{1000, 517, 51, "nbt=1000 cour=517"},
                                           BarCase{1, 0, 20, "nbt=1 cour=0"},
                                           BarCase{10000, 9999, 79, "nbt=10000 cour=9999"},
                                           BarCase{6, 5, 70, "nbt=6 cour=5"}));

TEST(PositionBar, PastTheEndTheMarkerFollowsTheText) {
  ReceiverStation s;
  s.st.ee = 20;
  affbuf(s.station, 65526);  // a move back past the start: the column lies far off the window
  EXPECT_EQ(s.sim.console.row_text(25).substr(0, 17), "nbt=20 cour=65526");
  EXPECT_EQ(s.sim.console.at(18, 25).ch, 0xDB);
  EXPECT_EQ(s.sim.console.row_text(25).substr(18), std::string(62, ' '));
}

}  // namespace
}  // namespace vela
