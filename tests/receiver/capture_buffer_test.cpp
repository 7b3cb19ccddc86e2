// The capture states (armed, stopped, frozen) under every event that changes them and the
// valid-entry rule.
#include "receiver/capture_buffer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "control/main_loop.hpp"
#include "control/menu.hpp"
#include "receiver/capture.hpp"
#include "receiver/commandes.hpp"
#include "support/receiver_fixture.hpp"

namespace vela {
namespace {

using testing::ReceiverStation;

// The three capture states the table tells apart; nom gives each one a printable name for failure
// messages and the generated test names, with "?" only for a value outside the enum.
enum class Etat { arme, arrete, gele };

const char* nom(Etat e) {
  switch (e) {
    case Etat::arme:
      return "arme";
    case Etat::arrete:
      return "arrete";
    case Etat::gele:
      return "gele";
  }
  return "?";
}

// Puts a fresh station into a state with three changes recorded.
void amener(ReceiverStation& s, Etat e) {
  // The clear comes first so the three changes below are the only entries; a case marked cleared
  // then expects delta_ecr to fall from 3 back to 0.
  razdelta(s.station);
  // The counts fall by 1000 each, as a down-counting timer's would, so every recorded interval is
  // nonzero and a clear is visible in the entries too.
  for (uint16_t count : {uint16_t{60000}, uint16_t{59000}, uint16_t{58000}}) s.change(count);
  if (e == Etat::arrete) disableRS(s.station);
  // The arme state needs no extra step: after the clear and the changes the capture is still
  // armed.
  if (e == Etat::gele) geler(s.station, Gel::Cause::touche);
}

// The state as the devices show it: a change reaches the buffer only while armed; otherwise
// the start-up handler must be back in the vector.
::testing::AssertionResult est(ReceiverStation& s, Etat expected) {
  const uint16_t before = s.st.delta_ecr;
  const int sentinel_before = *s.sentinel_calls;
  // A change is raised on the line at the current time; only an armed capture moves delta_ecr in
  // answer.
  s.sim.rx.raise(s.sim.clock.now());
  const bool records = s.st.delta_ecr != before;
  // The comma operator makes s.change(1) run inside the test, and short-circuiting runs it only
  // when the line is disarmed, the raise left the start-up handler uncalled and a vector is set;
  // the handler must then be called exactly once.
  const bool restored = !s.sim.rx.armed() && *s.sentinel_calls == sentinel_before &&
                        s.sim.rx.vector() &&
                        (s.change(1), *s.sentinel_calls == sentinel_before + 1);
  Etat seen;
  // Recording alone is not enough for arme: nothing may be frozen (enregistre 0) and the port must
  // hold the armed modem-control value.
  if (records && s.st.enregistre == 0 && s.sim.port.value() == platform::kMcrArmed) {
    seen = Etat::arme;
  } else if (!records && restored && s.st.enregistre == 0) {
    seen = Etat::arrete;
  } else if (!records && restored && s.st.enregistre == 1) {
    seen = Etat::gele;
  } else {
    // Any other mix of flags matches no state and is reported with the raw flags, not forced into
    // the nearest state.
    return ::testing::AssertionFailure()
           << "inconsistent capture state (records=" << records << ", restored=" << restored
           << ", enregistre=" << s.st.enregistre << ")";
  }
  if (seen != expected) return ::testing::AssertionFailure() << "state " << nom(seen);
  return ::testing::AssertionSuccess();
}

struct Event {
  const char* name;
  std::function<void(ReceiverStation&)> run;
};

struct StateCase {
  Event event;
  Etat from;
  Etat to;
  bool cleared;  // the three recorded changes are gone
};

std::string case_name(const ::testing::TestParamInfo<StateCase>& c) {
  // Gives names such as "KeyOne_from_arme", since each event appears with several starting states.
  return std::string(c.param.event.name) + "_from_" + nom(c.param.from);
}

const Event kMenuEntry{"MenuEntry", [](ReceiverStation& s) {
                         s.sim.keyboard.type("R");  // a key that leaves capture alone
                         menu(s.station);
                       }};
const Event kKeyOne{"KeyOne", [](ReceiverStation& s) { touche_effacer(s.station); }};
const Event kKeyPlay{"KeyPlay", [](ReceiverStation& s) { touche_lecture(s.station); }};
const Event kWindowIn{"WindowIn", [](ReceiverStation& s) { geler(s.station, Gel::Cause::touche); }};
const Event kWindowOut{"WindowOut",
                       [](ReceiverStation& s) { degeler(s.station); }};
const Event kStopKey{"StopKey", [](ReceiverStation& s) { disableRS(s.station); }};
const Event kKeyL{"KeyL", [](ReceiverStation& s) { touche_lissage(s.station); }};
const Event kKeyU{"KeyU", [](ReceiverStation& s) { touche_dee_plus(s.station); }};

class CaptureStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(CaptureStates, EventMovesCaptureToItsState) {
  const StateCase& c = GetParam();
  ReceiverStation s;
  s.st.dec = 1;
  amener(s, c.from);
  c.event.run(s);
  EXPECT_EQ(s.st.delta_ecr == 0, c.cleared) << "delta_ecr " << s.st.delta_ecr;
  if (c.cleared) {
    // Entry 0 must be zero as well, so a clear wipes the stored intervals and not only the write
    // index.
    EXPECT_EQ(s.st.delta_t[0], 0);
  }
  EXPECT_TRUE(est(s, c.to));
}

using E = Etat;
// In short: menu entry and key one clear and arm, except that menu entry leaves gele alone; play
// and window-in freeze from any state without clearing; window-out only leaves gele, clearing and
// arming; the stop key stops only an armed capture; L and U change nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptureStates,
    ::testing::Values(
        StateCase{kMenuEntry, E::arme, E::arme, true},
        StateCase{kMenuEntry, E::arrete, E::arme, true},
        StateCase{kMenuEntry, E::gele, E::gele, false}, StateCase{kKeyOne, E::arme, E::arme, true},
        StateCase{kKeyOne, E::arrete, E::arme, true}, StateCase{kKeyOne, E::gele, E::arme, true},
        StateCase{kKeyPlay, E::arme, E::gele, false},
        StateCase{kKeyPlay, E::arrete, E::gele, false},
        StateCase{kKeyPlay, E::gele, E::gele, false}, StateCase{kWindowIn, E::arme, E::gele, false},
        StateCase{kWindowIn, E::arrete, E::gele, false},
        StateCase{kWindowIn, E::gele, E::gele, false},
        StateCase{kWindowOut, E::arme, E::arme, false},
        StateCase{kWindowOut, E::arrete, E::arrete, false},
        StateCase{kWindowOut, E::gele, E::arme, true},
        StateCase{kStopKey, E::arme, E::arrete, false},
        StateCase{kStopKey, E::arrete, E::arrete, false},
        StateCase{kStopKey, E::gele, E::gele, false}, StateCase{kKeyL, E::arme, E::arme, false},
        StateCase{kKeyL, E::arrete, E::arrete, false}, StateCase{kKeyL, E::gele, E::gele, false},
        StateCase{kKeyU, E::arme, E::arme, false}, StateCase{kKeyU, E::gele, E::gele, false}),
    case_name);

TEST(CaptureStartUp, StartUpSavesTheHandlerAndArms) {
  ReceiverStation s;
  // With no saved handler, est can only find the start-up handler restored after disableRS if
  // demarrage saved it itself.
  s.st.sVecRS = nullptr;  // start-up saves it itself
  demarrage(s.station);
  EXPECT_TRUE(est(s, Etat::arme));
  EXPECT_TRUE(s.sim.keyboard.break_keys_ignored());
  disableRS(s.station);
  EXPECT_TRUE(est(s, Etat::arrete));
}

TEST(CaptureStartUp, MenuRecordsWhatArrivesWhileItWaitsForItsKey) {
  ReceiverStation s;
  amener(s, Etat::arrete);
  const size_t echoes = s.sim.speaker.echo_flips().size();
  using std::chrono::microseconds;
  s.sim.rx.change_at(microseconds{1000});
  s.sim.rx.change_at(microseconds{1500});
  // The key comes at 30 ms, well after both changes, so menu is still waiting for it when they
  // arrive.
  s.sim.keyboard.type_at(microseconds{30000}, "R");
  menu(s.station);
  // The three changes of the stopped capture are gone; the two that came during the wait are
  // there, 500 us (1193 timer steps) apart.
  EXPECT_EQ(s.st.delta_ecr, 2);
  EXPECT_EQ(s.st.delta_t[1], 1193);
  // Each recorded change is also echoed once to the speaker.
  EXPECT_EQ(s.sim.speaker.echo_flips().size(), echoes + 2);
}

TEST(CaptureClear, ResetsIndexWrapFlagAndPassesButNotTheStatistics) {
  ReceiverStation s;
  razdelta(s.station);
  // The last entry is set to show that the clear reaches the end of the buffer, not only the
  // entries below delta_ecr.
  s.st.delta_t[9999] = 77;
  s.st.mx = 1;
  s.st.delta_ecr = 4321;
  s.st.lisse = 3;
  s.st.enregistre = 1;
  s.st.ee = 900;
  s.st.min = 5;
  s.st.max = 1500;
  s.st.moy = 600;
  razdelta(s.station);
  EXPECT_EQ(s.st.delta_t[9999], 0);
  EXPECT_EQ(s.st.mx, 0);
  EXPECT_EQ(s.st.delta_ecr, 0);
  EXPECT_EQ(s.st.lisse, 0);
  EXPECT_EQ(s.st.enregistre, 0);
  // The statistics ee, min, max and moy keep their values across a clear.
  EXPECT_EQ(s.st.ee, 900);
  EXPECT_EQ(s.st.min, 5);
  EXPECT_EQ(s.st.max, 1500);
  EXPECT_EQ(s.st.moy, 600u);
}

struct EeCase {
  uint16_t mx;
  uint16_t delta_ecr;
  uint16_t ee;
};

class ValidEntries : public ::testing::TestWithParam<EeCase> {};

TEST_P(ValidEntries, TakesTheWholeBufferAfterAWrapAndNeverZero) {
  ReceiverStation s;
  s.st.mx = GetParam().mx;
  s.st.delta_ecr = GetParam().delta_ecr;
  fixer_ee(s.station);
  EXPECT_EQ(s.st.ee, GetParam().ee);
}

// Without a wrap ee is delta_ecr but at least 1 ({0,0} gives 1, {0,250} gives 250); after a wrap
// (mx 1) it is the whole buffer, 10000, whatever the index ({1,3} gives 10000).
INSTANTIATE_TEST_SUITE_P(Rule, ValidEntries,
                         ::testing::Values(EeCase{0, 0, 1}, EeCase{0, 1, 1}, EeCase{0, 250, 250},
                                           EeCase{0, 9999, 9999}, EeCase{1, 0, 10000},
                                           EeCase{1, 3, 10000}));

}  // namespace
}  // namespace vela
