// The command menu on a simulated station: what each key leaves in the settings, the message
// and the capture, and the keys that read or discard further keys.
#include "control/menu.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "platform/station_exit.hpp"
#include "support/station_keys.hpp"

namespace vela {
namespace {

using testing::SimStation;

// A station in the middle of a schedule with a typed message, so that every setting a key
// may touch differs from what the key would set.
void etat_de_depart(StationState& st) {
  std::strcpy(st.string, "vela");
  st.fact = 1600;  // MS speed 200
  st.pt = 1000;
  st.repet = 1;
  st.pause = 5;
  st.dpdt = 1;
  st.perio = 1;
  st.hdebu = 1;
  st.dee = 5;
  st.dec = 3;
}

struct CasTouche {
  char touche;
  const char* suite;  // keys already typed behind the command key
  const char* message;
  uint16_t perio, hdebu;
  int16_t dpdt;
  uint32_t repet, pause, pt;
  bool arme;            // capture interrupt on after the command
  uint16_t enregistre;  // 1: capture frozen
  size_t restantes;     // keys still waiting after the command
};

// clang-format off
const CasTouche kTouches[] = {
    // Built-in messages: capture stopped, not frozen.
    {'A', "", "CQA CQA QQ0QQ QQ0QQ CQA CQA QQ0QQ QQ0QQ +A K", 0, 1, 1, 1, 5, 1600, false, 0, 0},
    {'B', "", "QQ0QQ BEACON QQ0QQ BEACON IN ZZ00A/AA00AA EEEEEE", 0, 1, 1, 1, 0, 1600, false, 0, 0},
    {'D', "", "CQ DX QQ0QQ QQ0QQ/ZZ CQ DX QQ0QQ QQ0QQ/ZZ CQ DX QQ0QQ QQ0QQ/ZZ +DX K",
     0, 1, 1, 1, 10, 1600, false, 0, 0},
    {'E', "", "CQES QQ0QQ QQ0QQ ES K", 0, 1, 1, 1, 5, 1600, false, 0, 0},
    {'M', "", "CQQQ0QQ", 0, 0, 1, 1, 0, 200, false, 0, 0},
    {'T', "", "TEST QQ0QQ QQ0QQ TEST K", 0, 1, 1, 1, 3, 1600, false, 0, 0},
    {'X', "", "CQI QQ0QQ QQ0QQ/ZZ CQI QQ0QQ QQ0QQ/ZZ CQI QQ0QQ QQ0QQ/ZZ +I K",
     0, 1, 1, 1, 10, 1600, false, 0, 0},
    {'Z', "", "", 0, 0, 0, 0, 0, 0, false, 0, 0},
    // Settings keys: capture left armed by the menu entry.
    {'R', "", "VELA", 1, 1, 1, 0, 5, 1000, true, 0, 0},
    {'+', "", "VELA", 1, 1, 1, 1, 5, 900, true, 0, 0},
    {'-', "", "VELA", 1, 1, 1, 1, 5, 1100, true, 0, 0},
    {'1', "", "VELA", 1, 1, 0, 1, 5, 1000, true, 0, 0},
    {'&', "", "VELA", 1, 1, 0, 1, 5, 1000, false, 1, 0},
    // 'L', 'U' and 'O' discard the keys typed behind them.
    {'L', "AB", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 0},
    {'U', "AB", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 0},
    {'O', "AB", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 0},
    // 'C' stops capture and eats the next key, whatever it is: even 'Q' does not quit.
    {'C', "QA", "VELA", 1, 1, 1, 1, 5, 1000, false, 0, 1},
    // Unassigned keys change nothing and leave the keys behind them for the next read; a
    // key without a character (0, then its scan code) is read whole: its scan code is never
    // a command (F1's ';', Right's 'M', PgDn's 'Q').
    {' ', "K", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 1},
    {'9', "K", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 1},
    {'J', "K", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 1},
    {'\'', "", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 0},
    {'\r', "", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 0},
    {'\x82', "", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 0},
    {'\0', ";K", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 1},
    {'\0', "MK", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 1},
    {'\0', "QK", "VELA", 1, 1, 1, 1, 5, 1000, true, 0, 1},
};
// clang-format on

std::string nom(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isprint(u) ? std::string(1, c) : "code " + std::to_string(u);
}

void verifier(const CasTouche& c, char touche) {
  SCOPED_TRACE("touche " + nom(touche));
  SimStation s;
  etat_de_depart(s.st);
  s.sim.keyboard.press(static_cast<unsigned char>(touche));
  s.sim.keyboard.type(c.suite);
  ASSERT_NO_THROW(menu(s.station));

  const StationState& st = s.st;
  EXPECT_STREQ(st.string, c.message);
  EXPECT_EQ(st.perio, c.perio);
  EXPECT_EQ(st.hdebu, c.hdebu);
  EXPECT_EQ(st.dpdt, c.dpdt);
  EXPECT_EQ(st.repet, c.repet);
  EXPECT_EQ(st.pause, c.pause);
  EXPECT_EQ(st.pt, c.pt);
  EXPECT_EQ(s.sim.rx.armed(), c.arme);
  EXPECT_EQ(st.enregistre, c.enregistre);
  EXPECT_EQ(s.sim.keyboard.waiting(), c.restantes);
  // The element string was rebuilt from the (upper-cased) message and the screen redrawn:
  // the message line shows the message as it will be sent.
  EXPECT_EQ(testing::elements(st) > 0, c.message[0] != '\0');
  EXPECT_NE(s.sim.console.row_text(7).find(std::string("MSG=") + c.message), std::string::npos)
      << s.sim.console.row_text(7);
}

TEST(Menu, EachKeyLeavesItsSettingsMessageAndCapture) {
  for (const CasTouche& c : kTouches) verifier(c, c.touche);
}

TEST(Menu, LowerCaseLettersActAsUpperCase) {
  for (const CasTouche& c : kTouches) {
    if (c.touche >= 'A' && c.touche <= 'Z') verifier(c, static_cast<char>(c.touche + 0x20));
  }
}

TEST(Menu, SpeedStepsCompoundAndLeaveSmallValues) {
  struct Cas {
    uint32_t pt;
    const char* touches;
    uint32_t attendu;
  };
  const Cas cas[] = {
      {1000, "+-", 990}, {1000, "++", 810}, {1000, "--", 1210}, {5, "+", 5}, {0, "-", 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::to_string(c.pt) + " " + c.touches);
    SimStation s;
    etat_de_depart(s.st);
    s.st.pt = c.pt;
    for (const char* k = c.touches; *k != '\0'; ++k) {
      s.sim.keyboard.press(*k);
      menu(s.station);
    }
    EXPECT_EQ(s.st.pt, c.attendu);
    EXPECT_EQ(s.st.fact, 1600u);  // the calibration is never touched
  }
}

TEST(Menu, PlaybackRepeatCountWraps) {
  struct Cas {
    uint16_t dee;
    char touche;
    uint16_t attendu;
  };
  const Cas cas[] = {
      {1, 'O', 0}, {0, 'O', 1}, {1001, 'O', 1000}, {1002, 'O', 1}, {65535, 'U', 0}, {5, 'U', 6},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::to_string(c.dee) + c.touche);
    SimStation s;
    s.st.dee = c.dee;
    s.sim.keyboard.press(c.touche);
    menu(s.station);
    EXPECT_EQ(s.st.dee, c.attendu);
  }
}

TEST(Menu, RepeatKeyToggles) {
  SimStation s;
  for (uint32_t attendu : {1u, 0u, 1u}) {
    s.sim.keyboard.press('r');
    menu(s.station);
    EXPECT_EQ(s.st.repet, attendu);
  }
}

TEST(Menu, FrozenCaptureStaysFrozenAcrossMenuEntries) {
  SimStation s;
  s.sim.keyboard.type("&");
  menu(s.station);
  ASSERT_EQ(s.st.enregistre, 1);
  // A later entry does not clear or re-arm a frozen capture; '1' does.
  s.sim.keyboard.type("R");
  menu(s.station);
  EXPECT_EQ(s.st.enregistre, 1);
  EXPECT_FALSE(s.sim.rx.armed());
  s.sim.keyboard.type("1");
  menu(s.station);
  EXPECT_EQ(s.st.enregistre, 0);
  EXPECT_TRUE(s.sim.rx.armed());
}

TEST(Menu, QuitLeavesTheKeyUpAndTheSpeakerSilent) {
  for (const char* touche : {"Q", "q"}) {
    SCOPED_TRACE(touche);
    SimStation s;
    s.sim.keyboard.type(touche);
    EXPECT_EQ(s.run(), platform::kExitQuit);
    EXPECT_EQ(s.sim.port.value() & 0x01, 0);
    EXPECT_FALSE(s.sim.rx.armed());
    EXPECT_FALSE(s.sim.rx.vector());          // the vector holds what it held at start-up: nothing
    EXPECT_GE(s.sim.speaker.gate_offs(), 2);  // start-up, then the quit key
  }
}

}  // namespace
}  // namespace vela
