// The receiver's command keys: playing back and clearing switch transmission off, a second
// playback finds the buffer frozen, and the playback repeat count steps in 16 bits.
#include "receiver/commandes.hpp"

#include <gtest/gtest.h>

#include "receiver/capture.hpp"
#include "support/receiver_fixture.hpp"

namespace vela {
namespace {

using testing::ReceiverStation;

// Each key runs on a fresh station with transmission forced on through dpdt, so either key alone
// must be what clears it.
TEST(ReceiverKeys, PlayAndClearKeysTurnTransmissionOff) {
  for (auto key : {touche_lecture, touche_effacer}) {
    ReceiverStation s;
    s.st.dec = 1;
    razdelta(s.station);
    s.st.dpdt = 1;
    key(s.station);
    EXPECT_EQ(s.st.dpdt, 0);
  }
}

TEST(ReceiverKeys, SecondPlayFindsTheBufferFrozenAndStopsNothingAgain) {
  ReceiverStation s;
  s.st.dec = 1;
  razdelta(s.station);
  for (uint16_t count : {uint16_t{60000}, uint16_t{59000}, uint16_t{58000}}) s.change(count);
  touche_lecture(s.station);
  // The port write count after the first playback is the baseline: the second playback must add no
  // write and leave the three stored entries.
  const auto writes = s.sim.port.writes().size();
  touche_lecture(s.station);
  EXPECT_EQ(s.sim.port.writes().size(), writes);
  EXPECT_EQ(s.st.delta_ecr, 3);
}

// One key press: the direction, the starting dee and the dee expected afterwards.
struct DeeCase {
  bool up;
  uint16_t from;
  uint16_t to;
};

class PlaybackRepeat : public ::testing::TestWithParam<DeeCase> {};

TEST_P(PlaybackRepeat, StepsWrapInSixteenBitsAndDownComesBackToOne) {
  ReceiverStation s;
  s.st.dee = GetParam().from;
  // Two keys wait before the press so the test can check that they are discarded.
  s.sim.keyboard.type("xy");
  (GetParam().up ? touche_dee_plus : touche_dee_moins)(s.station);
  EXPECT_EQ(s.st.dee, GetParam().to);
  EXPECT_EQ(s.sim.keyboard.waiting(), 0u);  // the waiting keys are discarded
}

// Up from 65535 wraps to 0; down from 0 gives 1, and down from 1002 gives 1 while from 1001 it
// gives 1000.
INSTANTIATE_TEST_SUITE_P(Keys, PlaybackRepeat,
                         ::testing::Values(DeeCase{true, 5, 6}, DeeCase{true, 65535, 0},
                                           DeeCase{false, 5, 4}, DeeCase{false, 1, 0},
                                           DeeCase{false, 0, 1}, DeeCase{false, 1001, 1000},
                                           DeeCase{false, 1002, 1}));

}  // namespace
}  // namespace vela
