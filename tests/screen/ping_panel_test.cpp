// The pings panel: the row of one ping, the panel blank before any ping, drawn by the full
// redraw and by the live clock as soon as a ping comes, inside the frame of rows 10 to 14.
#include "screen/ping_panel.hpp"

#include <gtest/gtest.h>

#include <string>

#include "receiver/ping_reading.hpp"
#include "screen/clock_lines.hpp"
#include "screen/main_screen.hpp"
#include "support/screen_cells.hpp"
#include "support/sim_station.hpp"

namespace vela {
namespace {

using testing::cols;
using testing::full_screen_active;
using testing::SimStation;

TEST(PingPanel, RowOfOnePing) {
  EXPECT_EQ(ligne_ping(PingLu{{42, 18, 0, 7}, 2010.4, "QQ1QQ QQ0QQ 26 26"}),
            "18:42:07 2010 lpm  QQ1QQ QQ0QQ 26 26");
  EXPECT_EQ(ligne_ping(PingLu{{5, 0, 99, 59}, 8000, "_ES"}), "00:05:59 8000 lpm  _ES");
  // Cut to the panel's width.
  const std::string long_text(100, 'E');
  EXPECT_EQ(ligne_ping(PingLu{{0, 23, 0, 0}, 12000, long_text}),
            "23:00:00 12000 lpm  " + long_text.substr(0, 57));
}

TEST(PingPanel, BlankBeforeAnyPingThenNewestLastInsideTheFrame) {
  SimStation s;
  aff(s.station);
  auto& c = s.sim.console;
  for (int row = 10; row <= 14; ++row) {
    EXPECT_EQ(cols(c, row, 2, 79), std::string(78, ' ')) << row;
    EXPECT_EQ(cols(c, row, 1, 1), "\xBA");  // the frame is kept
    EXPECT_EQ(cols(c, row, 80, 80), "\xBA");
  }
  ajouter_ping(s.station.pings, PingLu{{42, 18, 0, 7}, 1000, "CQ F6ABC"});
  ajouter_ping(s.station.pings, PingLu{{43, 18, 0, 1}, 2000, "RRR"});
  // The live clock's pass draws what came, and leaves the whole screen selected.
  aft(s.station);
  EXPECT_EQ(cols(c, 10, 2, 30), "18:42:07 1000 lpm  CQ F6ABC  ");
  EXPECT_EQ(cols(c, 11, 2, 25), "18:43:01 2000 lpm  RRR  ");
  EXPECT_EQ(cols(c, 12, 2, 79), std::string(78, ' '));
  EXPECT_TRUE(full_screen_active(c));
  // A full redraw draws it again.
  aff(s.station);
  EXPECT_EQ(cols(c, 11, 2, 25), "18:43:01 2000 lpm  RRR  ");
}

}  // namespace
}  // namespace vela
