// The typed-message keys and the schedule keys' message prompt: what is read, what is cut,
// what keeps the prompt waiting, and the settings each leaves.
#include "control/messages.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/menu.hpp"
#include "platform/station_exit.hpp"
#include "support/station_keys.hpp"

namespace vela {
namespace {

using testing::secondes;
using testing::SimStation;
using testing::taper_a;

constexpr uint32_t kFact = 1600;

// The command key now, the typed text a second later: every prompt first discards whatever
// was typed before it was shown.
void taper_message(SimStation& s, char touche, const std::string& ligne) {
  s.sim.keyboard.press(touche);
  taper_a(s, 1, ligne);
}

TEST(TypedMessage, EachKeyLoadsTheFirstWordWithItsSettings) {
  struct Cas {
    char touche;
    const char* invite;
    uint16_t perio;
    uint32_t repet;
    uint32_t pt;
  };
  const Cas cas[] = {
      {'F', "MESSAGE NORMAL SANS REPETITION =", 0, 0, kFact},
      {'G', "MESSAGE NORMAL AVEC REPETITION SANS PAUSE =", 0, 1, kFact},
      {'H', "MESSAGE MS=", 1, 1, kFact >> 3},  // 'H' keeps the schedule
      {'f', "MESSAGE NORMAL SANS REPETITION =", 0, 0, kFact},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(1, c.touche));
    SimStation s;
    s.st.fact = kFact;
    s.st.perio = 1;
    s.st.hdebu = 1;
    s.st.pause = 5;
    taper_message(s, c.touche, "  f6abc de qq0qq\r");
    // The prompt is shown before anything is typed.
    s.sim.clock.at(secondes(0.5), [&] {
      EXPECT_NE(s.sim.console.row_text(16).find(c.invite), std::string::npos)
          << s.sim.console.row_text(16);
    });
    menu(s.station);
    EXPECT_STREQ(s.st.string, "F6ABC");  // upper-cased by the rebuild of the element string
    EXPECT_EQ(s.st.perio, c.perio);
    EXPECT_EQ(s.st.hdebu, 1);
    EXPECT_EQ(s.st.dpdt, 1);
    EXPECT_EQ(s.st.repet, c.repet);
    EXPECT_EQ(s.st.pause, 0u);
    EXPECT_EQ(s.st.pt, c.pt);
    EXPECT_FALSE(s.sim.rx.armed());
    EXPECT_EQ(s.st.enregistre, 0);
  }
}

TEST(TypedMessage, RestOfTheLineIsNeverReadByTheNextPrompt) {
  SimStation s;
  taper_message(s, 'F', "un deux trois\r");
  menu(s.station);
  ASSERT_STREQ(s.st.string, "UN");
  s.sim.keyboard.press('G');
  taper_a(s, 2, "quatre\r");
  menu(s.station);
  EXPECT_STREQ(s.st.string, "QUATRE");
  EXPECT_GE(s.sim.clock.now(), secondes(2));  // it waited for the new line
}

TEST(TypedMessage, KeysTypedBeforeThePromptAreDiscarded) {
  SimStation s;
  s.sim.keyboard.type("Fold\r");
  taper_a(s, 1, "new\r");
  menu(s.station);
  EXPECT_STREQ(s.st.string, "NEW");
}

TEST(TypedMessage, BlankLinesKeepThePromptWaiting) {
  SimStation s;
  s.sim.keyboard.press('F');
  taper_a(s, 1, "    \r");
  taper_a(s, 2, "\r");
  taper_a(s, 3, " \t cq\r");
  menu(s.station);
  EXPECT_STREQ(s.st.string, "CQ");
  EXPECT_GE(s.sim.clock.now(), secondes(3));
}

TEST(TypedMessage, OverlongWordIsCutTo99Characters) {
  SimStation s;
  taper_message(s, 'H', std::string(150, 'e') + "\r");
  menu(s.station);
  EXPECT_EQ(std::string(s.st.string), std::string(99, 'E'));
}

// Input that ends while a command waits for more (a word, a line, the closing key, the key
// after 'C') stops the station cleanly: nothing on the way swallows the end.
TEST(TypedMessage, EndOfInputWhileACommandReadsStopsTheStationWithTheKeyUp) {
  for (const char* touches : {"F", "H", "S", "Y", "W", "C", "Sabc\r"}) {
    SCOPED_TRACE(touches);
    SimStation s;
    s.sim.keyboard.type(touches);
    EXPECT_EQ(s.run(), platform::kExitEndOfInput);
    EXPECT_EQ(s.sim.port.value() & 0x01, 0);
    EXPECT_FALSE(s.sim.rx.armed());
  }
}

// Keys 'I' and 'P' with their schedule dialogs: period '1' at 1 s, start time 10:30:00 at
// 2, 3 and 4 s; then what the message prompt reads at 5 s and after.
void taper_horaire(SimStation& s, char touche) {
  s.sim.keyboard.press(touche);
  taper_a(s, 1, "1");
  taper_a(s, 2, "10\r");
  taper_a(s, 3, "30\r");
  taper_a(s, 4, "0\r");
}

TEST(ScheduleMessage, LoadedMessageKeepsItsSettings) {
  SimStation s;
  s.st.fact = kFact;
  s.sim.keyboard.press('M');
  menu(s.station);
  taper_horaire(s, 'I');
  menu(s.station);
  EXPECT_STREQ(s.st.string, "CQQQ0QQ");
  EXPECT_EQ(s.st.pt, kFact >> 3);
  EXPECT_EQ(s.st.perio, 1);
  EXPECT_EQ(s.st.hdebu, 1);
  EXPECT_EQ(s.st.dpdt, 0);  // the window test turns sending on in the station's own period
  EXPECT_EQ(s.st.dep.ti_hour, 10);
  EXPECT_EQ(s.st.dep.ti_min, 30);
  EXPECT_FALSE(s.sim.rx.armed());
}

TEST(ScheduleMessage, EmptyMessageIsAskedAsAWholeLine) {
  for (char touche : {'I', 'P'}) {
    SCOPED_TRACE(std::string(1, touche));
    SimStation s;
    s.st.fact = kFact;
    s.sim.keyboard.press('Z');
    menu(s.station);
    taper_horaire(s, touche);
    taper_a(s, 5, "\r");  // an empty line asks again
    s.sim.clock.at(secondes(5.5),
                   [&] { EXPECT_EQ(s.sim.console.row_text(1).rfind("MESSAGE=", 0), 0u); });
    taper_a(s, 6, "cq de qq0qq\r");
    menu(s.station);
    EXPECT_STREQ(s.st.string, "CQ DE QQ0QQ");
    EXPECT_EQ(s.st.dpdt, 1);
    EXPECT_EQ(s.st.repet, 1u);
    EXPECT_EQ(s.st.pause, 0u);
    EXPECT_EQ(s.st.pt, kFact >> 3);
    EXPECT_EQ(s.st.perio, 1);
    EXPECT_EQ(s.st.hdebu, 1);
  }
}

TEST(ScheduleMessage, OverlongLineIsCutTo99Characters) {
  SimStation s;
  s.st.hdebu = 1;  // 'P' with a start time: the period dialog only
  s.sim.keyboard.press('P');
  taper_a(s, 1, "5");
  taper_a(s, 2, std::string(120, 't') + "\r");
  menu(s.station);
  EXPECT_EQ(std::string(s.st.string), std::string(99, 'T'));
  EXPECT_EQ(s.st.e, '5');
}

}  // namespace
}  // namespace vela

namespace vela {
namespace {

TEST(StationMessage, ConfiguredIdentityAndTemplatesReachTheMessageKeys) {
  struct Cas {
    char touche;
    const char* message;
  };
  const Cas cas[] = {
      {'T', "TEST F6ABC F6ABC TEST K"},
      {'d', "CQ DX F6ABC F6ABC CQ DX F6ABC F6ABC CQ DX F6ABC F6ABC +DX K"},  // no square
      {'B', "F6ABC BEACON F6ABC BEACON IN JN18D/JN18DU EEEEEE"},
      {'M', "CQF6ABC"},
      {'E', "QRV F6ABC JN18DU"},  // redefined
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(1, c.touche));
    SimStation s;
    s.st.fact = kFact;
    s.station.reglages.identite = Identite{"F6ABC", "", "JN18D", "JN18DU"};
    s.station.reglages.modeles[2] = "QRV {call} {locator}";  // 'E'
    s.sim.keyboard.press(c.touche);
    menu(s.station);
    EXPECT_STREQ(s.st.string, c.message);
  }
}

}  // namespace
}  // namespace vela
