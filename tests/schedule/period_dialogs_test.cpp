// The period choice and start-time dialogs driven by typed keys: which keys and entries are
// taken, which are asked again, and what the dialogs leave on the screen and in the state.
#include "schedule/period_dialogs.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/schedule_timeline.hpp"

namespace vela::testing {
namespace {

// Screen columns 2-79 of a row: the width of the dialog area.
std::string zone(const SimStation& s, int row) {
  return s.sim.console.row_text(row).substr(1, 78);
}

// A dialog row with texts at screen columns (1-based), blanks elsewhere.
std::string ligne_attendue(std::initializer_list<std::pair<int, std::string>> textes) {
  std::string r(78, ' ');
  for (const auto& [colonne, t] : textes) r.replace(static_cast<size_t>(colonne - 2), t.size(), t);
  return r;
}

TEST(Periode, OnlyDigitsZeroToSixChoose) {
  struct Cas {
    const char* nom;
    std::string touches;
    char e;
    uint16_t perio;
  };
  const Cas cas[] = {
      {"7, A and Escape ignored, then 3",
       "7A\x1b"
       "3",
       '3', 1},
      {"codes 128-255 ignored (signed), then 0",
       "\x82\xff\xb3\x80"
       "0",
       '0', 0},
      {"blank, slash and colon just outside the digits, then 6", " /:6", '6', 1},
      {"first choice wins", "15", '1', 1},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    SimStation s;
    s.st.dpdt = 1;
    s.st.perio = static_cast<uint16_t>(1 - c.perio);
    s.st.dep = hms(7, 8, 9);
    s.sim.keyboard.type_at(10ms, c.touches);
    periode(s.station);
    EXPECT_EQ(s.st.e, c.e);
    EXPECT_EQ(s.st.perio, c.perio);
    EXPECT_EQ(s.st.dpdt, 0);
    EXPECT_EQ(texte(s.st.dep), "07:08:09") << "the period dialog leaves the start alone";
    // Keys after the choice are not the dialog's.
    const size_t apres = c.touches.size() - c.touches.find(c.e) - 1;
    EXPECT_EQ(s.sim.keyboard.waiting(), apres);
  }
}

TEST(Periode, KeysTypedBeforeTheDialogAreDiscarded) {
  SimStation s;
  s.sim.keyboard.type("4");
  s.sim.keyboard.type_at(10ms, "2");
  periode(s.station);
  EXPECT_EQ(s.st.e, '2');
}

TEST(Periode, ShowsTheSevenChoicesWhileWaitingThenClearsThem) {
  SimStation s;
  std::vector<std::string> vues;
  s.sim.clock.at(5ms, [&] {
    for (int row = 16; row <= 18; ++row) vues.push_back(zone(s, row));
  });
  s.sim.keyboard.type_at(10ms, "5");
  periode(s.station);

  ASSERT_EQ(vues.size(), 3u);
  EXPECT_EQ(vues[0],
            ligne_attendue(
                {{2, "  0) = Pas de periode"}, {26, "1) = 1 minute"}, {51, "2) = 2 minutes"}}));
  EXPECT_EQ(vues[1],
            ligne_attendue(
                {{2, "  3) = 2,5 minutes"}, {26, "4) = 5 minutes"}, {51, "5) = 30 secondes"}}));
  EXPECT_EQ(vues[2], ligne_attendue({{2, "  6) = 10 secondes"}}));
  for (int row = 16; row <= 18; ++row) EXPECT_EQ(zone(s, row), std::string(78, ' '));
}

TEST(Hdb, OutOfRangeAndNonNumericEntriesAreAskedAgain) {
  struct Cas {
    const char* nom;
    std::vector<std::string> lignes;  // one typed line per prompt shown
    const char* depart;
  };
  const Cas cas[] = {
      {"highest values accepted", {"23", "59", "59"}, "23:59:59"},
      {"lowest values accepted", {"0", "0", "0"}, "00:00:00"},
      {"24 and 60 asked again", {"24", "0", "60", "30", "60", "15"}, "00:30:15"},
      {"negative asked again", {"-1", "5", "-60", "6", "-7", "7"}, "05:06:07"},
      {"text asked again", {"abc", "5", "", "x7", "6", "8"}, "05:06:08"},
      // Without clearing the rest of a rejected entry, its second number would be taken.
      {"rest of an accepted entry never read", {"7 30", "8 40", "9 50"}, "07:08:09"},
      {"rest of a rejected entry never read", {"99 4", "12", "61 3", "4", "70 1", "2"}, "12:04:02"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    SimStation s;
    s.st.dpdt = 1;
    s.st.dep = hms(1, 2, 3);
    s.st.fff = hms(4, 5, 6);
    s.sim.keyboard.type("3\r");  // typed before the prompt: never an entry
    taper_lignes(s, 10ms, c.lignes);
    hdb(s.station);
    EXPECT_EQ(texte(s.st.dep), c.depart);
    EXPECT_EQ(texte(s.st.fff), c.depart) << "the end starts equal to the start";
    EXPECT_EQ(s.st.fff.ti_hund, 0);
    EXPECT_EQ(s.st.hdebu, 1);
    EXPECT_EQ(s.st.dpdt, 0);
    EXPECT_EQ(s.sim.keyboard.waiting(), 0u);
  }
}

TEST(Hdb, EachPromptInTurnAndTheDateLineFollowsTheEntry) {
  SimStation s;
  s.st.dep = hms(1, 2, 3);
  struct Vue {
    Nanos quand;
    std::string dialogue;
    std::string depart;  // the start-time field of the date line, columns 40-58
  };
  std::vector<Vue> vues;
  const auto regarder = [&](Nanos t) {
    s.sim.clock.at(t, [&s, &vues, t] {
      vues.push_back({t, zone(s, 16), s.sim.console.row_text(4).substr(39, 19)});
    });
  };
  // Lines at 10, 110, 210 and 310 ms; looks in between.
  taper_lignes(s, 10ms, {"25", "7", "8", "9"});
  for (Nanos t : {5ms, 60ms, 160ms, 260ms}) regarder(t);
  hdb(s.station);

  ASSERT_EQ(vues.size(), 4u);
  const std::string heure =
      "  Heure de d\x82"
      "part : ";
  const std::string minute =
      "  Minute de d\x82"
      "part : ";
  const std::string seconde =
      "  Seconde de d\x82"
      "part : ";
  const auto seule = [](const std::string& t) { return t + std::string(78 - t.size(), ' '); };
  EXPECT_EQ(vues[0].dialogue, seule(heure));
  EXPECT_EQ(vues[1].dialogue, seule(heure)) << "25 cleared and the hour asked again";
  EXPECT_EQ(vues[2].dialogue, seule(minute));
  EXPECT_EQ(vues[2].depart,
            "  H D\x82"
            "part=07:02:03")
      << "the new hour with the old minute and second";
  EXPECT_EQ(vues[3].dialogue, seule(seconde));
  // Columns 29-39 belong to the live clock.
  EXPECT_EQ(s.sim.console.row_text(4).substr(39, 40),
            "  H D\x82"
            "part=07:08:09 *** H Stop=07:08:09 ");
  // The last entry stays where it was echoed, over the prompt's opening blanks.
  EXPECT_EQ(zone(s, 16).substr(0, 2), "9 ");
}

}  // namespace
}  // namespace vela::testing
