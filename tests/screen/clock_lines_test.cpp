// The date and time line and the live clock: formats, the columns they land in, and that the
// live clock overwrites only its own two fields.
#include "screen/clock_lines.hpp"

#include <gtest/gtest.h>

#include <string>

#include "screen/main_screen.hpp"
#include "support/screen_cells.hpp"
#include "support/sim_station.hpp"

namespace vela {
namespace {

using platform::TimeOfDay;
using vela::testing::cols;
using vela::testing::full_screen_active;
using vela::testing::SimStation;

// The TimeOfDay initializer takes its fields in the order minute, hour, hundredths, second, so hms
// puts the readable hour, minute, second arguments into that order; hundredths default to zero.
TimeOfDay hms(int hour, int minute, int second, int hundredths = 0) {
  return TimeOfDay{static_cast<uint8_t>(minute), static_cast<uint8_t>(hour),
                   static_cast<uint8_t>(hundredths), static_cast<uint8_t>(second)};
}

// aftime is called alone on a blank console, so anything outside row 4 columns 2-79 that is not
// blank would be its doing.
TEST(ClockLines, DateAndTimeLine) {
  struct Case {
    const char* what;
    TimeOfDay now;
    platform::Date date;
    TimeOfDay dep, fff;
    std::string row4;  // columns 2-79
  };
  // The Date initializer reads year, day, month, as the rows show: {2026, 31, 12} appears as
  // 31/12/2026. The full line drops the hundredths (09:07:03, not 09:07:03:25), prints an hour of
  // 24 as it stands, and prints an empty start or stop time as 00:00:00.
  const Case cases[] = {
      {"before any start time",
       hms(10, 0, 0),
       {1996, 5, 3},
       {},
       {},
       " Date=05/03/1996 *** Heure=10:00:00     H D\x82part=00:00:00 *** H Stop=00:00:00 "},
      {"a window",
       hms(9, 7, 3, 25),
       {2026, 31, 12},
       hms(9, 8, 0),
       hms(9, 8, 30),
       " Date=31/12/2026 *** Heure=09:07:03     H D\x82part=09:08:00 *** H Stop=09:08:30 "},
      {"a window after midnight",
       hms(23, 59, 50),
       {1996, 29, 2},
       hms(24, 0, 0),
       hms(24, 1, 0),
       " Date=29/02/1996 *** Heure=23:59:50     H D\x82part=24:00:00 *** H Stop=24:01:00 "},
  };
  for (const auto& k : cases) {
    SimStation s(k.now, k.date);
    s.st.dep = k.dep;
    s.st.fff = k.fff;
    // Row 4 is addressed on the whole screen even while this smaller window is active.
    s.sim.console.window(2, 16, 79, 23);  // a dialog's window is active
    aftime(s.station);
    auto& c = s.sim.console;
    EXPECT_EQ(cols(c, 4, 2, 79), k.row4) << k.what;
    EXPECT_EQ(cols(c, 4, 1, 1), " ") << k.what;  // the frame's edge is not aftime's
    EXPECT_EQ(cols(c, 4, 80, 80), " ") << k.what;
    EXPECT_EQ(c.row_text(5), std::string(80, ' ')) << k.what;
    // aftime also stores the time and date it read, in st.maint and st.auj.
    EXPECT_EQ(s.st.maint.ti_hour, k.now.ti_hour) << k.what;
    EXPECT_EQ(s.st.maint.ti_sec, k.now.ti_sec) << k.what;
    EXPECT_EQ(s.st.auj.da_day, k.date.da_day) << k.what;
    EXPECT_TRUE(full_screen_active(c)) << k.what;
  }
}

// 1996 is a leap year, so two seconds after 23:59:59 on 29/02 the line must read 01/03 at
// 00:00:01: the date is read again together with the time.
TEST(ClockLines, DateFollowsTheClockPastMidnight) {
  SimStation s(hms(23, 59, 59), {1996, 29, 2});
  s.sim.clock.wait_until(std::chrono::seconds{2});
  aftime(s.station);
  EXPECT_EQ(cols(s.sim.console, 4, 2, 36), " Date=01/03/1996 *** Heure=00:00:01");
}

// Everything but the two fields must stay as the full redraw left it.
TEST(ClockLines, LiveClockOverwritesOnlyItsTwoFields) {
  SimStation s(hms(10, 0, 0));
  s.st.fact = 600;
  s.st.pt = 600;
  aff(s.station);
  auto& c = s.sim.console;
  // aff leaves the statistics line to the receiver, so row 8 is filled by hand to check that aft
  // writes only its count field there.
  c.gotoxy(2, 8);
  c.write(std::string(78, '.'));  // stands for the statistics line
  std::string before[25];
  for (int row = 1; row <= 25; ++row) before[row - 1] = c.row_text(row);

  s.sim.clock.set_time_of_day(hms(9, 7, 3, 25));
  s.st.delta_ecr = 123;
  aft(s.station);

  // String offsets are one below the column: offset 28 over 11 cells is columns 29-39,
  // "HH:MM:SS:hh".
  std::string row4 = before[3];
  row4.replace(28, 11, "09:07:03:25");
  std::string row8 = before[7];
  // Offset 63 over 6 cells is columns 64-69, the count field.
  row8.replace(63, 6, "000123");
  for (int row = 1; row <= 25; ++row) {
    const std::string& expected = row == 4 ? row4 : row == 8 ? row8 : before[row - 1];
    EXPECT_EQ(c.row_text(row), expected) << "row " << row;
  }
  // The live clock writes 11 cells where the full line had 8 and spaces, so ":25" covers three of
  // the five spaces and two remain before "H D".
  EXPECT_EQ(cols(c, 4, 18, 50), " *** Heure=09:07:03:25  H D\x82part=");
  EXPECT_EQ(cols(c, 8, 63, 70), ".000123.");
  EXPECT_EQ(s.st.maint.ti_hund, 25);
  EXPECT_EQ(s.st.maint.ti_min, 7);
  EXPECT_TRUE(full_screen_active(c));
}

// The count is zero-padded to six digits in columns 64-69 with blanks at 63, 70 and 71; the
// largest 16-bit value, 65535, still fits as 065535.
TEST(ClockLines, CountFieldWidths) {
  struct Case {
    uint16_t count;
    std::string shown;
  };
  for (const auto& k :
       {Case{0, "000000"}, Case{123, "000123"}, Case{9999, "009999"}, Case{65535, "065535"}}) {
    SimStation s;
    s.st.delta_ecr = k.count;
    aft(s.station);
    EXPECT_EQ(cols(s.sim.console, 8, 63, 71), " " + k.shown + "  ") << k.count;
  }
}

TEST(ClockLines, LiveClockShowsTimeAdvancing) {
  SimStation s(hms(12, 34, 56, 0));
  aft(s.station);
  EXPECT_EQ(cols(s.sim.console, 4, 29, 39), "12:34:56:00");
  // 1070 ms after 12:34:56.00 the clock shows 57 seconds and 07 hundredths; the extra 0.07 s shows
  // as the hundredths field.
  s.sim.clock.wait_until(std::chrono::milliseconds{1070});
  aft(s.station);
  EXPECT_EQ(cols(s.sim.console, 4, 29, 39), "12:34:57:07");
}

}  // namespace
}  // namespace vela
