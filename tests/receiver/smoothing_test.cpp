// The smoothing pass (clip four ahead, average with the next entry, statistics) and the
// statistics line's formats and columns.
#include "receiver/smoothing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/receiver_lines.hpp"
#include "support/receiver_fixture.hpp"

namespace vela {
namespace {

using testing::ReceiverStation;
using V = std::vector<uint16_t>;

TEST(Smoothing, ThreePassesOnTheWorkedExample) {
  ReceiverStation s;
  s.fill({100, 3000, 100, 100, 3000, 100});
  s.st.ee = 6;
  // Pass one, traced: entry 0 is (100 + 3000) / 2 = 1550; entry 3 meets entry 4 already clipped
  // from 3000 to 2000, giving (100 + 2000) / 2 = 1050; entry 5 pairs 100 with the 0 past the end,
  // giving 50.
  const V after[] = {{1550, 1550, 100, 1050, 1050, 50, 0},
                     {1550, 825, 575, 1050, 550, 25, 0},
                     {1187, 700, 812, 800, 287, 12, 0}};
  // Each call is one pass over the same buffer, and lisse counts the passes.
  for (uint16_t pass = 0; pass < 3; ++pass) {
    lissage(s.station);
    EXPECT_EQ(s.entries(7), after[pass]) << "after pass " << pass + 1;
    EXPECT_EQ(s.st.lisse, pass + 1);
  }
  // The statistics cover only the six worked entries of the last pass, and the mean is an integer:
  // 3798 / 6 = 633.
  EXPECT_EQ(s.st.min, 12);
  EXPECT_EQ(s.st.max, 1187);
  EXPECT_EQ(s.st.moy, (1187u + 700 + 812 + 800 + 287 + 12) / 6);
}

TEST(Smoothing, PairSumWrapsInSixteenBits) {
  ReceiverStation s;
  s.fill({40000, 30000});
  // With ee at 1, only entry 0 is averaged; its partner at index 1 is read unclipped, since
  // clipping reaches index 4 at the earliest.
  s.st.ee = 1;
  lissage(s.station);
  EXPECT_EQ(s.st.delta_t[0], 2232);  // (70000 - 65536) / 2
}

struct ClipCase {
  uint16_t value;
  uint16_t clipped;
};

class SmoothingClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SmoothingClip, ClipsAt2000FourAheadButNeverTheFirstFourEntries) {
  ReceiverStation s;
  const uint16_t v = GetParam().value;
  // The zeros at 2 and 3 keep the halved values apart: entry 1 is v / 2, and entry 2 stays 0.
  s.fill({v, v, 0, 0, v, v});
  s.st.ee = 5;
  lissage(s.station);
  const uint16_t c = GetParam().clipped;
  // Entry 0 averages two unclipped values; entry 3 meets entry 4 already clipped.
  EXPECT_EQ(s.entries(6),
            (V{v, static_cast<uint16_t>(v / 2), 0, static_cast<uint16_t>(c / 2), c, c}));
}

// 2000 passes unchanged and 2001 is cut, so only values above 2000 are capped.
INSTANTIATE_TEST_SUITE_P(Edges, SmoothingClip,
                         ::testing::Values(ClipCase{2000, 2000}, ClipCase{2001, 2000},
                                           ClipCase{1999, 1999}, ClipCase{30000, 2000}));

TEST(Smoothing, LastEntryOfAnUnwrappedBufferIsHalvedWithTheZeroAfterIt) {
  ReceiverStation s;
  s.fill({800, 801});
  s.st.ee = 2;
  lissage(s.station);
  // 801 with the zero after it gives 400, because the halving rounds down.
  EXPECT_EQ(s.entries(3), (V{800, 400, 0}));
}

TEST(Smoothing, FullBufferKeepsItsLastEntryAndClipsNothingPastIt) {
  ReceiverStation s;
  for (auto& entry : s.st.delta_t) entry = 3000;
  // With mx set and ee at the array's length, the last entry has no zero after it to pair with.
  s.st.mx = 1;
  s.st.ee = 10000;
  lissage(s.station);
  EXPECT_EQ(s.st.delta_t[0], 3000);
  // Entry 4 is clipped before entry 3 is averaged: (3000 + 2000) / 2 = 2500.
  EXPECT_EQ(s.st.delta_t[3], 2500);  // 3000 with the clipped 2000 after it
  EXPECT_EQ(s.st.delta_t[4], 2000);
  EXPECT_EQ(s.st.delta_t[9998], 2000);
  EXPECT_EQ(s.st.delta_t[9999], 2000);  // averaged with itself
  // Entries 1 and 2 pair 3000 with 3000, so the largest value stays 3000.
  EXPECT_EQ(s.st.max, 3000);
  EXPECT_EQ(s.st.min, 2000);
}

TEST(Smoothing, NoEntriesWorkedOnBeforeTheFirstPlayback) {
  ReceiverStation s;
  s.fill({7, 9});
  s.st.ee = 0;
  s.st.moy = 55;
  // With ee at 0, nothing is averaged, yet the pass is still counted and the statistics line is
  // still written.
  lissage(s.station);
  EXPECT_EQ(s.entries(2), (V{7, 9}));
  EXPECT_EQ(s.st.min, 7);
  EXPECT_EQ(s.st.max, 0);
  EXPECT_EQ(s.st.moy, 0u);  // the mean of nothing: 0, no division
  EXPECT_EQ(s.st.lisse, 1);
  EXPECT_NE(s.sim.console.row_text(8).find("lisse=01"), std::string::npos);
}

TEST(Smoothing, NothingRecordedGivesZeroStatistics) {
  ReceiverStation s;
  s.st.ee = 1;
  s.st.min = s.st.max = 9;
  s.st.moy = 9;
  lissage(s.station);
  EXPECT_EQ(s.st.delta_t[0], 0);
  EXPECT_EQ(s.st.min, 0);
  EXPECT_EQ(s.st.max, 0);
  EXPECT_EQ(s.st.moy, 0u);
}

TEST(StatisticsLine, FieldsFallOnTheirColumnsOfRowEight) {
  ReceiverStation s;
  s.st.min = 12;
  s.st.moy = 345;
  s.st.max = 6789;
  s.st.mx = 1;
  s.st.lisse = 3;
  s.st.dee = 5;
  s.st.dec = 7;
  s.st.delta_ecr = 42;
  // The ct field shows the entry at index delta_ecr, not entry 0.
  s.st.delta_t[42] = 99;
  lecture(s.station);
  const std::string row = s.sim.console.row_text(8);
  const std::string line =
      " min=0012 moy=0345 max=06789 mx=1 lisse=03 dee=005 dec=007 nb=000042 ct=00099";
  ASSERT_EQ(line.size(), 77u);
  EXPECT_EQ(row.substr(1, 77), line);
  EXPECT_EQ(row.substr(63, 6), "000042");  // columns 64-69, where the live clock writes it
  EXPECT_EQ(row[0], ' ');
  // Columns 79 and 80 stay blank.
  EXPECT_EQ(row.substr(78), "  ");
  // The full screen is the active window again.
  EXPECT_EQ(s.sim.console.cursor_column(), 1);
  EXPECT_EQ(s.sim.console.cursor_row(), 1);
}

TEST(StatisticsLine, WideValuesPushTheRestOntoRowNine) {
  ReceiverStation s;
  s.st.moy = 12345;
  // Three fields grow: moy and dee take five digits and dec takes four, which adds four characters
  // to the line.
  s.st.dee = 65535;
  s.st.dec = 1000;
  lecture(s.station);
  // 77 + 4 extra characters: columns 2 to 79 of row 8, then 3 on row 9 from column 2.
  EXPECT_EQ(s.sim.console.row_text(8).substr(64, 16), "nb=000000 ct=00 ");
  // Columns 1 and 80 lie outside the text area, so the overflow continues at column 2 of the next
  // row.
  EXPECT_EQ(s.sim.console.row_text(9).substr(0, 5), " 000 ");
}

}  // namespace
}  // namespace vela
