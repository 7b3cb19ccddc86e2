// The title row's device notices: where the receive line's end and the clock warning land in
// the free cells, and that the live clock redraws them only when the line's notice changes.
#include "screen/title_notices.hpp"

#include <gtest/gtest.h>

#include <string>

#include "screen/clock_lines.hpp"
#include "screen/main_screen.hpp"
#include "screen/primitives.hpp"
#include "support/screen_cells.hpp"
#include "support/sim_station.hpp"

namespace vela {
namespace {

using vela::testing::cols;
using vela::testing::SimStation;

const std::string kV = "\xBA";
const std::string kBanner = kV + "      VELA V3.0, 10-12-95 ";
const std::string kUnsynchronised =
    "horloge non synchronis\x82"
    "e";

// Columns 28 to 80 of row 2: the free cells and the frame's edge.
std::string right_aligned(const std::string& text) {
  return std::string(52 - text.size(), ' ') + text + kV;
}

TEST(TitleNotices, EndOfTheLineBesideTheClockWarning) {
  struct Case {
    const char* what;
    const char* ended;  // the receive line's notice
    std::string horloge;
    std::string cells;  // columns 28-80
  };
  const Case cases[] = {
      {"the file's end alone", "fin du fichier", "", right_aligned("fin du fichier")},
      {"both, the end on the left", "fin du fichier", kUnsynchronised,
       right_aligned("fin du fichier  " + kUnsynchronised)},
      {"a live source stopped", "son interrompu", "horloge \xF1 150 ms",
       right_aligned("son interrompu  horloge \xF1 150 ms")},
      {"a text too long is cut from the right", "fin du fichier", std::string(45, 'x'),
       "fin du fichier  " + std::string(36, 'x') + kV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimStation s;
    s.sim.rx.end_source(c.ended);
    s.station.reglages.horloge = c.horloge;
    aff(s.station);
    EXPECT_EQ(s.sim.console.row_text(2).substr(0, 27), kBanner);
    EXPECT_EQ(cols(s.sim.console, 2, 28, 80), c.cells);
  }
}

// The live clock leaves the row alone while nothing changes (a mark drawn over it stays), and
// draws the notice at the first pass after the line's source ended, in whatever window the
// station was drawing.
TEST(TitleNotices, TheLiveClockDrawsTheEndOnceWhenItComes) {
  SimStation s;
  s.station.reglages.horloge = kUnsynchronised;
  auto& console = s.station.dev.console;
  aff(s.station);
  PR(console, 40, 2, "*");
  aft(s.station);
  EXPECT_EQ(cols(s.sim.console, 2, 40, 40), "*");

  s.sim.rx.end_source("fin du fichier");
  zone_dialogue(console);
  aft(s.station);
  EXPECT_EQ(cols(s.sim.console, 2, 28, 80), right_aligned("fin du fichier  " + kUnsynchronised));
  EXPECT_EQ(s.sim.console.row_text(2).substr(0, 27), kBanner);

  PR(console, 40, 2, "*");
  aft(s.station);
  EXPECT_EQ(cols(s.sim.console, 2, 40, 40), "*");
}

}  // namespace
}  // namespace vela
