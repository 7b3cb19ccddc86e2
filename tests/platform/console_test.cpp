// The console model's window, cursor, wrap and scroll rules.
#include "platform/console.hpp"

#include <gtest/gtest.h>

namespace vela::platform {
namespace {

TEST(Console, WrapsPastTheRightEdgeAndScrollsInsideTheWindow) {
  Console c;
  c.window(2, 7, 5, 8);  // 4 x 2
  c.cprintf("%s", "abcdefghij");
  // Rows: "abcd","efgh" then "ij" forces a scroll: row 7 "efgh", row 8 "ij  ".
  EXPECT_EQ(c.row_text(7).substr(1, 4), "efgh");
  EXPECT_EQ(c.row_text(8).substr(1, 4), "ij  ");
  EXPECT_EQ(c.row_text(7)[0], ' ');  // outside the window: untouched
}

TEST(Console, IgnoresInvertedAndOffScreenWindowsAndOutsideGotoxy) {
  Console c;
  c.window(10, 10, 20, 12);
  c.window(30, 5, 20, 6);   // inverted
  c.window(70, 1, 81, 2);   // off screen
  c.gotoxy(12, 1);          // outside the 11-wide window
  c.cprintf("X");
  EXPECT_EQ(c.at(10, 10).ch, 'X');
}

TEST(Console, ZeroPaddedWidthsAreMinimums) {
  Console c;
  c.cprintf(" fact=%06u", 1234u);
  c.cprintf("|%06u", 1234567u);
  EXPECT_EQ(c.row_text(1).substr(0, 21), " fact=001234|1234567 ");
}

}  // namespace
}  // namespace vela::platform
