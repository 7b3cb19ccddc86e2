// The main screen: the whole start layout cell by cell, the status line's field widths, the
// message line's one-row window and the command panel.
#include "screen/main_screen.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/screen_cells.hpp"
#include "support/sim_station.hpp"

namespace vela {
namespace {

using vela::testing::cols;
using vela::testing::full_screen_active;
using vela::testing::SimStation;

// kV is the character at columns 1 and 80 of each framed row; kRule is an 80-cell separator row:
// an end cell, 78 fill cells and the other end cell.
const std::string kV = "\xBA";
const std::string kRule = "\xCC" + std::string(78, '\xCD') + "\xB9";

// A row inside the main frame: the edges in columns 1 and 80, the text from column 2.
std::string framed(const std::string& text) {
  // Text must fit the 78 inner columns; the padding makes the result exactly 80 characters, the
  // width row_text returns.
  return kV + text + std::string(78 - text.size(), ' ') + kV;
}

// One row of the command panel: labels at columns 1, 25 and 50 of the dialog area.
std::string labels(const std::string& a, const std::string& b, const std::string& c) {
  // Offsets 0, 24 and 49 are dialog columns 1, 25 and 50; after the leading kV they land on screen
  // columns 2, 26 and 51.
  std::string row(78, ' ');
  row.replace(0, a.size(), a);
  row.replace(24, b.size(), b);
  row.replace(49, c.size(), c);
  return kV + row + kV;
}

void set_message(StationState& st, const std::string& text) {
  // Zeroing the whole buffer puts the terminator right after the text and wipes the tail of any
  // longer message before it; text.size() must stay below sizeof st.string.
  std::memset(st.string, 0, sizeof st.string);
  std::memcpy(st.string, text.data(), text.size());
}

// The settings right after start-up with a message loaded.
void start_settings(StationState& st) {
  // These give the "fact=000600" and "pt=000600" fields, and the 8-character message gives
  // "LgMsg=008".
  st.fact = 600;
  st.pt = 600;
  set_message(st, "CQ QQ0QQ");
}

TEST(MainScreen, StartScreenCellByCell) {
  SimStation s;
  start_settings(s.st);
  auto& c = s.sim.console;
  c.clrscr();
  // The colours are set before aff, and all 2000 cells (80 by 25) are then expected to carry them.
  c.textcolor(14);
  c.textbackground(1);
  aff(s.station);

  // Row 8 belongs to the receiver and is checked only at its edges. Row 15 opens a second frame
  // for the command panel, and row 25 stays blank.
  const std::string expected[25] = {
      "\xC9" + std::string(78, '\xCD') + "\xBB",
      framed("      VELA V3.0, 10-12-95"),
      kRule,
      framed(" Date=05/03/1996 *** Heure=10:00:00     H D\x82part=00:00:00 *** H Stop=00:00:00 "),
      kRule,
      framed(" fact=000600 per=0 db=0 repet=0 pause=0 pt=000600 dpt=0 e=  erg=0 LgMsg=008"),
      framed(" MSG=CQ QQ0QQ"),
      "",  // statistics line: the receiver's
      kRule,
      framed(""),
      framed(""),
      framed(""),
      framed(""),
      framed(""),
      "\xC9" + std::string(78, '\xCD') + "\xBB",
      labels("  &) Lect Mem", "1) Erg Mem", "C) Cont"),
      labels("  Z) RAZ param", "I) Heure Dbt", "P) P\x82riode"),
      labels("  M) MS CQQQ0QQ", "H) Message MS", "R) R\x82p\x82tition"),
      labels("  U/O) Fq RX Up/dOwn", "W) AIDE", "S) DATABASE VHF"),
      labels("  Q) Quitter", "L) Lissage RX", "B) Beacon vt norm"),
      labels("  Y) COMMANDE DOS", "A) CQ A", "E) CQ ES"),
      labels("  D) CQ DX", "X) CQ DX I", "T) CQ TEST"),
      labels("  F) Msg vt norm * 1", "G) Msg vt norm + rep.", "+/-) Vitesse TX      "),
      "\xC8" + std::string(78, '\xCD') + "\xBC",
      std::string(80, ' '),
  };
  for (int row = 1; row <= 25; ++row) {
    if (row == 8) {
      EXPECT_EQ(cols(c, 8, 1, 1), kV);
      EXPECT_EQ(cols(c, 8, 80, 80), kV);
      continue;
    }
    EXPECT_EQ(c.row_text(row), expected[row - 1]) << "row " << row;
  }
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // ASSERT stops at the first wrong cell, so one fault is reported once rather than for every
      // cell.
      ASSERT_EQ(c.at(col, row).fg, 14) << col << "," << row;
      ASSERT_EQ(c.at(col, row).bg, 1) << col << "," << row;
    }
  }
  EXPECT_TRUE(full_screen_active(c));
}

TEST(MainScreen, RedrawReplacesEverythingOnTheScreen) {
  SimStation s;
  start_settings(s.st);
  auto& c = s.sim.console;
  for (int row = 1; row <= 25; ++row) {
    c.gotoxy(1, row);
    c.write(std::string(row == 25 ? 79 : 80, '#'));
  }
  // aff must draw the whole screen even when a routine has left a small window active.
  c.window(5, 5, 10, 10);  // a routine left a window active
  aff(s.station);
  for (int row = 1; row <= 25; ++row) {
    // Only the edges of row 8 are aff's, so its inside may keep the '#' marks.
    if (row == 8) continue;
    EXPECT_EQ(c.row_text(row).find('#'), std::string::npos) << "row " << row;
  }
}

struct StatusCase {
  const char* what;
  std::function<void(StationState&)> change;
  std::string line;  // row 6 from column 2
};

// fact is zero-padded to six digits but grows past them, and a wider field pushes the rest of the
// line right. A pause of 10 shifts it the same way, dpdt prints with its sign, and LgMsg is the
// message length on three digits.
TEST(MainScreen, StatusLineFieldWidths) {
  const StatusCase cases[] = {
      {"fact 1234", [](StationState& st) { st.fact = 1234; },
       " fact=001234 per=0 db=0 repet=0 pause=0 pt=000600 dpt=0 e=  erg=0 LgMsg=008"},
      {"fact 100000, past 16 bits", [](StationState& st) { st.fact = 100000; },
       " fact=100000 per=0 db=0 repet=0 pause=0 pt=000600 dpt=0 e=  erg=0 LgMsg=008"},
      {"seven digits push the line", [](StationState& st) { st.fact = 1234567; },
       " fact=1234567 per=0 db=0 repet=0 pause=0 pt=000600 dpt=0 e=  erg=0 LgMsg=008"},
      {"pause 10 shifts the rest",
       [](StationState& st) {
         st.repet = 1;
         st.pause = 10;
       },
       " fact=000600 per=0 db=0 repet=1 pause=10 pt=000600 dpt=0 e=  erg=0 LgMsg=008"},
      {"schedule and capture flags",
       [](StationState& st) {
         st.perio = 1;
         st.hdebu = 1;
         st.dpdt = 1;
         st.e = '3';
         st.enregistre = 1;
         st.pt = 75;
       },
       " fact=000600 per=1 db=1 repet=0 pause=0 pt=000075 dpt=1 e=3 erg=1 LgMsg=008"},
      {"signed dpdt", [](StationState& st) { st.dpdt = -1; },
       " fact=000600 per=0 db=0 repet=0 pause=0 pt=000600 dpt=-1 e=  erg=0 LgMsg=008"},
      {"longest message", [](StationState& st) { set_message(st, std::string(99, 'K')); },
       " fact=000600 per=0 db=0 repet=0 pause=0 pt=000600 dpt=0 e=  erg=0 LgMsg=099"},
      {"empty message", [](StationState& st) { set_message(st, ""); },
       " fact=000600 per=0 db=0 repet=0 pause=0 pt=000600 dpt=0 e=  erg=0 LgMsg=000"},
  };
  for (const auto& k : cases) {
    SimStation s;
    start_settings(s.st);
    k.change(s.st);
    aff(s.station);
    EXPECT_EQ(s.sim.console.row_text(6), framed(k.line)) << k.what;
  }
}

// " MSG=" is 5 cells, so 71 characters plus 'Z' make 77 and fit the 78 inner columns without
// scrolling.
TEST(MainScreen, MessageUpTo72CharactersShowsWhole) {
  SimStation s;
  start_settings(s.st);
  const std::string message(71, 'A');
  set_message(s.st, message + "Z");
  aff(s.station);
  EXPECT_EQ(s.sim.console.row_text(7), framed(" MSG=" + message + "Z"));
}

// 5 + 80 = 85 characters overflow the 78 columns, so the one-row window scrolls. Only the last 7
// characters, from index 73, remain on row 7, while rows 6 and 8 keep their edges.
TEST(MainScreen, LongerMessageScrollsWithinItsRowLeavingTheEnd) {
  SimStation s;
  start_settings(s.st);
  std::string message;
  for (int i = 0; i < 80; ++i) message.push_back(static_cast<char>('A' + i % 26));
  set_message(s.st, message);
  aff(s.station);
  auto& c = s.sim.console;
  // " MSG=" and the first 73 characters fill the 78 columns; the last 7 remain after the scroll.
  EXPECT_EQ(c.row_text(7), framed(message.substr(73)));
  EXPECT_EQ(c.row_text(6).substr(0, 7), kV + " fact=");
  EXPECT_EQ(cols(c, 8, 1, 1), kV);
  EXPECT_EQ(cols(c, 8, 80, 80), kV);
  EXPECT_TRUE(full_screen_active(c));
}

// A 25-character message is replaced by a 4-character one, so afmsg must clear row 7 before
// writing or the old tail would remain.
TEST(MainScreen, MessageLineIsClearedBeforeItIsWritten) {
  SimStation s;
  start_settings(s.st);
  set_message(s.st, "CQ CQ CQ DE QQ0QQ QQ0QQ K");
  aff(s.station);
  set_message(s.st, "TEST");
  afmsg(s.station);
  EXPECT_EQ(s.sim.console.row_text(7), framed(" MSG=TEST"));
  EXPECT_TRUE(full_screen_active(s.sim.console));
}

TEST(MainScreen, CommandPanelComesBackOverADialog) {
  SimStation s;
  start_settings(s.st);
  aff(s.station);
  auto& c = s.sim.console;
  const std::string before = c.row_text(16) + c.row_text(23);
  // The dialog window covers rows 16-23 inside the frame; afm must redraw the panel there, leaving
  // the rows around it as they were.
  c.window(2, 16, 79, 23);
  c.clrscr();
  c.cprintf("Periode ? 1) 10 s  2) 30 s  3) 1 min  4) 2 min  5) 2 min 30  6) 5 min       xx");
  c.window(1, 1, 80, 25);
  afm(s.station);
  EXPECT_EQ(c.row_text(16) + c.row_text(23), before);
  EXPECT_EQ(c.row_text(17), labels("  Z) RAZ param", "I) Heure Dbt", "P) P\x82riode"));
  EXPECT_TRUE(full_screen_active(c));
}

}  // namespace
}  // namespace vela

namespace vela {
namespace {

TEST(MainScreen, MLabelShowsTheStationsOwnCall) {
  struct Case {
    const char* call;
    std::string label;  // columns 2 to 25 of row 18
  };
  // "  M) MS CQ" is 10 cells, so a 5-letter call leaves the label padded with blanks, and this
  // 13-character call fills 23 of the 24 columns before the next label at column 26.
  for (const Case& c : {Case{"F6ABC", "  M) MS CQF6ABC         "},
                        // A long call is cut before the next column of labels.
                        Case{"F/DL1ABCDEF/P", "  M) MS CQF/DL1ABCDEF/P "}}) {
    SimStation s;
    s.station.reglages.identite.call = c.call;
    aff(s.station);
    EXPECT_EQ(cols(s.sim.console, 18, 2, 25), c.label) << c.call;
    EXPECT_EQ(cols(s.sim.console, 18, 26, 38), "H) Message MS") << c.call;
  }
}

TEST(MainScreen, ClockWarningInTheFreeCellsOfTheTitleRow) {
  SimStation s;
  // The literal is split because a hex escape takes every following hex digit, so "\x82e" would
  // read as a single escape.
  s.station.reglages.horloge =
      "horloge non synchronis\x82"
      "e";
  aff(s.station);
  const std::string row = s.sim.console.row_text(2);
  // The title keeps its cells and the space after it, and the 24-character warning fills columns
  // 56-79 next to the edge.
  EXPECT_EQ(row.substr(0, 27), kV + "      VELA V3.0, 10-12-95 ");
  EXPECT_EQ(cols(s.sim.console, 2, 56, 80),
            "horloge non synchronis\x82"
            "e" +
                kV);

  // Default settings carry no warning, so the title row is the plain framed title.
  SimStation good;
  aff(good.station);
  EXPECT_EQ(good.sim.console.row_text(2), framed("      VELA V3.0, 10-12-95"));
}

}  // namespace
}  // namespace vela
