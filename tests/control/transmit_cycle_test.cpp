// The transmit cycle around the command menu, run on virtual time: what a key does during a
// sending, a command that switches sending off, a zero dot length, and back-to-back repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/station_exit.hpp"
#include "support/schedule_timeline.hpp"
#include "support/station_keys.hpp"

namespace vela {
namespace {

using testing::elements;
using testing::manipulations;
using testing::manipulations_depuis;
using testing::secondes;
using testing::SimStation;
using testing::taper_a;

// Ten dashes take about 3.5 s at the normal speed: typed at 3 s, the message is on the air
// from about 3 s to 6.5 s, and the key at 4.5 s falls in its middle.
TEST(TransmitCycle, KeyDuringASendingIsDiscardedWhenRepeatedAndIsTheCommandWhenSentOnce) {
  struct Cas {
    char touche;
    const char* message_final;  // after 'Z' typed during the sending
  };
  const Cas cas[] = {
      {'G', "TTTTTTTTTT"},  // repeated: the key only brings the menu up, which then waits
      {'F', ""},            // sent once: the key is the outer menu's command
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(1, c.touche));
    SimStation s;
    s.sim.keyboard.press(c.touche);
    taper_a(s, 3, "tttttttttt\r");
    taper_a(s, 4.5, "Z");
    EXPECT_EQ(s.run_for(secondes(30)), platform::kExitSimulationEnd);
    EXPECT_STREQ(s.st.string, c.message_final);
    EXPECT_EQ(s.sim.keyboard.waiting(), 0u);
    const auto keyed = manipulations(s.sim.port);
    ASSERT_FALSE(keyed.empty());
    EXPECT_LT(keyed.size(), 10u);  // cut short
    // The element in progress (its leading silence may be under way) is finished; no other
    // starts after the key.
    EXPECT_LE(manipulations_depuis(s.sim.port, secondes(4.5)), 1u);
    EXPECT_EQ(s.sim.port.value() & 0x01, 0);
  }
}

// 'A' repeats with a pause of 5 s. A key during the sending cuts it; keys typed during the
// pause are not looked at; after the pause the menu discards them all and waits for the
// command ('T' at 14 s), whose message then goes out.
TEST(TransmitCycle, MenuComesAfterThePauseAndDiscardsEveryKeyTypedUntilThen) {
  SimStation s;
  s.sim.keyboard.press('A');
  taper_a(s, 4, "K");
  taper_a(s, 6, "Z");  // during the pause: discarded, not obeyed
  taper_a(s, 14, "T");
  EXPECT_EQ(s.run_for(secondes(20)), platform::kExitSimulationEnd);
  EXPECT_STREQ(s.st.string, "TEST QQ0QQ QQ0QQ TEST K");
  EXPECT_EQ(s.st.pause, 3u);
  ASSERT_GT(manipulations_depuis(s.sim.port, secondes(0)), 0u);
  EXPECT_EQ(manipulations_depuis(s.sim.port, secondes(4)) -
                manipulations_depuis(s.sim.port, secondes(14)),
            0u);
  EXPECT_GT(manipulations_depuis(s.sim.port, secondes(14)), 0u);
}

// '1' at a menu reached during a repetition: the attempt that brought the menu up still sends
// the message once, then the cycle goes on without sending.
TEST(TransmitCycle, SendingOffAtAMenuReachedDuringARepetitionSendsOnceMore) {
  SimStation s;
  s.sim.keyboard.press('A');
  taper_a(s, 4, "K");
  taper_a(s, 14, "1");
  EXPECT_EQ(s.run_for(secondes(150)), platform::kExitSimulationEnd);
  EXPECT_EQ(s.st.dpdt, 0);
  EXPECT_EQ(s.st.repet, 1u);
  ASSERT_GT(elements(s.st), 0u);
  EXPECT_EQ(manipulations_depuis(s.sim.port, secondes(14)), elements(s.st));
  // That one sending ended long before the run did: nothing after it.
  const auto keyed = manipulations(s.sim.port);
  EXPECT_LT(keyed.back().debut, secondes(60));
}

// The same without a pause ('M' repeats back to back): the attempts that no longer send go on
// polling the keyboard, and the next key brings the menu back.
TEST(TransmitCycle, SendingOffWithoutAPauseStillPollsTheKeyboard) {
  SimStation s;
  s.sim.keyboard.press('M');
  taper_a(s, 4, "K");
  taper_a(s, 6, "1");
  taper_a(s, 9, "K");  // brings the menu up again: its command is 'Z'
  taper_a(s, 10, "Z");
  EXPECT_EQ(s.run_for(secondes(20)), platform::kExitSimulationEnd);
  EXPECT_STREQ(s.st.string, "");
  EXPECT_EQ(s.st.pt, 0u);
}

// With a zero dot length each command is followed by one attempt that keys nothing, and the
// next key is read by the outer menu again (here 'R', which turns the repetition off).
TEST(TransmitCycle, ZeroDotLengthKeysNothingAndReturnsToTheMenu) {
  SimStation s;
  std::strcpy(s.st.string, "E");
  s.st.dpdt = 1;
  s.st.repet = 1;
  s.st.pt = 0;
  taper_a(s, 3, " ");
  taper_a(s, 4, "R");
  EXPECT_EQ(s.run_for(secondes(10)), platform::kExitSimulationEnd);
  EXPECT_EQ(s.st.repet, 0u);
  EXPECT_EQ(s.sim.keyboard.waiting(), 0u);
  EXPECT_TRUE(manipulations(s.sim.port).empty());
}

// The beacon repeats without a pause: sending after sending, with no silence longer than the
// gaps inside the message.
TEST(TransmitCycle, RepeatWithoutPauseSendsBackToBack) {
  SimStation s;
  s.sim.keyboard.press('B');
  EXPECT_EQ(s.run_for(secondes(90)), platform::kExitSimulationEnd);
  const auto keyed = manipulations(s.sim.port);
  ASSERT_GE(keyed.size(), 2 * elements(s.st));
  platform::Nanos plus_long{0};
  for (size_t i = 1; i < keyed.size(); ++i) {
    plus_long = std::max(plus_long, keyed[i].debut - (keyed[i - 1].debut + keyed[i - 1].duree));
  }
  EXPECT_LT(plus_long, secondes(1));  // a pause would be seconds long
  EXPECT_EQ(s.sim.port.value() & 0x01, 0);
}

// A message sent once under the schedule: inside the station's own period the attempt sends it
// once; outside, the attempt waits for the period and then goes back to the menu without
// sending, so the message goes out only after the next command (typed at 10:00:40 here).
TEST(TransmitCycle, ScheduledMessageSentOnceGoesOutOnlyFromInsideTheOwnPeriod) {
  using testing::hms;
  using testing::instant;
  struct Cas {
    const char* nom;
    platform::TimeOfDay horloge;  // when the single command is given
    size_t avant_la_touche;       // key-downs before 10:00:40
    size_t apres_la_touche;       // key-downs from 10:00:40 on
  };
  const Cas cas[] = {
      {"inside the own period", hms(10, 0, 10), 1, 1},
      {"before the own period", hms(9, 59, 30), 0, 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SimStation s(c.horloge);
    testing::programmer(s, '1', hms(10, 0, 0));  // one-minute periods from 10:00:00
    testing::message_ms(s);
    s.st.repet = 0;
    s.sim.keyboard.type_at(s.sim.clock.now() + secondes(0.01), " ");
    const platform::Nanos touche = instant(c.horloge, hms(10, 0, 40));
    s.sim.keyboard.type_at(touche, " ");
    EXPECT_EQ(s.run_for(instant(c.horloge, hms(10, 0, 55)) - s.sim.clock.now()),
              platform::kExitSimulationEnd);
    const size_t apres = manipulations_depuis(s.sim.port, touche);
    EXPECT_EQ(manipulations(s.sim.port).size() - apres, c.avant_la_touche);
    EXPECT_EQ(apres, c.apres_la_touche);
  }
}

}  // namespace
}  // namespace vela
