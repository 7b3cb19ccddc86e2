// The console model's window, cursor, wrap and scroll rules, its colours and the printf
// conversions the station uses.
#include "platform/console.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "support/screen_cells.hpp"

namespace vela::platform {
namespace {

using vela::testing::cols;

TEST(Console, WrapsPastTheRightEdgeAndScrollsInsideTheWindow) {
  // Text is placed at row 7, columns 1 to 9, and at row 9, so the test can see that the window's
  // writes and its scroll leave both alone.
  Console c;
  c.gotoxy(1, 7);
  c.cprintf("%s", "#outside#");
  c.gotoxy(1, 9);
  c.cprintf("%s", "#below#");
  c.window(2, 7, 5, 8);  // 4 x 2
  c.cprintf("%s", "abcdefghij");
  // Rows: "abcd","efgh" then "ij" forces a scroll: row 7 "efgh", row 8 "ij  ".
  EXPECT_EQ(cols(c, 7, 2, 5), "efgh");
  EXPECT_EQ(cols(c, 8, 2, 5), "ij  ");
  // The text written at row 7 keeps its '#' in column 1 and "ide#" in columns 6 to 9, because only
  // columns 2 to 5 were overwritten.
  EXPECT_EQ(cols(c, 7, 1, 1), "#");        // left of the window: untouched
  EXPECT_EQ(cols(c, 7, 6, 9), "ide#");     // right of the window: untouched
  EXPECT_EQ(cols(c, 9, 1, 7), "#below#");  // below the window: not scrolled into it
  // After 'j' lands at column 3, the cursor rests at column 4 of row 8, still inside the window.
  EXPECT_EQ(c.cursor_column(), 4);
  EXPECT_EQ(c.cursor_row(), 8);
}

TEST(Console, FillingTheLastCellOfTheWindowScrollsAtOnce) {
  Console c;
  c.gotoxy(1, 1);
  c.cprintf("top");
  c.gotoxy(1, 2);
  c.cprintf("second");
  // Here the whole 80 x 25 screen is the window. Writing 'Z' in its last cell scrolls at once:
  // "top" is lost, "second" rises to row 1, 'Z' rises to row 24, and the cursor wraps to column 1
  // of a blank row 25.
  c.gotoxy(80, 25);
  c.cprintf("Z");
  EXPECT_EQ(cols(c, 1, 1, 6), "second");
  EXPECT_EQ(cols(c, 24, 80, 80), "Z");
  EXPECT_EQ(c.row_text(25), std::string(80, ' '));
  EXPECT_EQ(c.cursor_column(), 1);
  EXPECT_EQ(c.cursor_row(), 25);
}

TEST(Console, IgnoresInvertedAndOffScreenWindowsAndOutsideGotoxy) {
  Console c;
  c.window(10, 10, 20, 12);
  // Each array is left, top, right, bottom. They cover right before left, bottom above top, right
  // past 80, left 0 and bottom past 25. Each one is ignored, so the 10..20 x 10..12 window stays.
  for (auto [l, t, r, b] :
       {std::array{30, 5, 20, 6}, std::array{10, 12, 20, 11}, std::array{70, 1, 81, 2},
        std::array{0, 1, 5, 2}, std::array{1, 20, 5, 26}}) {
    c.window(l, t, r, b);
  }
  // gotoxy counts from the window's corner, so (3, 2) is screen column 12, row 11, where the 'X'
  // is found.
  c.gotoxy(3, 2);
  for (auto [x, y] : {std::array{12, 1}, std::array{0, 1}, std::array{1, 4}, std::array{1, 0}}) {
    c.gotoxy(x, y);  // outside the 11 x 3 window: the cursor stays
  }
  c.cprintf("X");
  EXPECT_EQ(c.at(12, 11).ch, 'X');
}

TEST(Console, ClearAndScrollUseTheCurrentColours) {
  Console c;
  c.textcolor(14);
  c.textbackground(1);
  c.window(3, 3, 6, 4);
  c.clrscr();
  c.textcolor(4);
  c.textbackground(2);
  c.cprintf("%s", "abcdefgh");  // fills both rows, then scrolls once
  // clrscr used 14 on 1, but the scroll blanks its new row in 4 on 2, the colours current when it
  // scrolled.
  EXPECT_EQ(c.at(3, 3), (Cell{'e', 4, 2}));
  EXPECT_EQ(c.at(6, 4), (Cell{' ', 4, 2}));  // the row scrolled in
  EXPECT_EQ(c.at(2, 3), (Cell{' ', 7, 0}));  // outside the window: never cleared
  EXPECT_EQ(c.at(7, 4), (Cell{' ', 7, 0}));
  c.window(1, 1, 80, 25);
  c.clrscr();
  EXPECT_EQ(c.at(80, 25), (Cell{' ', 4, 2}));
}

TEST(Console, ControlCharactersMoveTheCursorWithinTheWindow) {
  Console c;
  c.window(5, 5, 14, 7);
  // Two backspaces return to column 5 and 'X' replaces 'a'. The next three stop at the left edge
  // and 'Y' replaces 'X', leaving "Yb".
  c.cprintf("ab\b\bX");  // backspace steps back, never past the left edge
  c.cprintf("\b\b\bY");
  c.cprintf("\r\nline");  // CR LF: start of the next row
  c.cprintf("\nZ");       // LF alone keeps the column
  EXPECT_EQ(cols(c, 5, 5, 6), "Yb");
  EXPECT_EQ(cols(c, 6, 5, 8), "line");
  // "line" fills columns 5 to 8, so the lone LF moves to row 7 at column 9.
  EXPECT_EQ(cols(c, 7, 9, 9), "Z");
}

TEST(Console, EraseBackCrossesToThePreviousRowButNotAboveTheWindow) {
  Console c;
  c.window(11, 3, 14, 4);  // 4 x 2
  c.cprintf("abcdef");
  c.erase_back();
  c.erase_back();
  // "abcdef" leaves "abcd" on row 3, "ef" on row 4 and the cursor at column 13. Three erases
  // remove 'f', 'e' and then 'd' at column 14 of row 3.
  c.erase_back();  // from column 1 of row 4 back to column 14 of row 3
  EXPECT_EQ(cols(c, 3, 11, 14), "abc ");
  EXPECT_EQ(cols(c, 4, 11, 14), "    ");
  // Three of these erases clear "abc". The other two find the cursor at the window's top-left,
  // where it stays, and column 10 outside the window is untouched.
  for (int i = 0; i < 5; ++i) c.erase_back();
  EXPECT_EQ(cols(c, 3, 11, 14), "    ");
  EXPECT_EQ(c.cursor_column(), 11);
  EXPECT_EQ(c.cursor_row(), 3);
  EXPECT_EQ(c.at(10, 3).ch, ' ');
}

struct Conversion {
  std::function<void(Console&)> print;
  std::string shown;
};

TEST(Console, ConversionsInUse) {
  const Conversion cases[] = {
      {[](Console& c) { c.cprintf("%s", "MSG"); }, "MSG"},
      {[](Console& c) { c.cprintf("%-s", "MSG"); }, "MSG"},
      {[](Console& c) { c.cprintf("%c", 'A'); }, "A"},
      {[](Console& c) { c.cprintf("%1c", '3'); }, "3"},
      {[](Console& c) { c.cprintf("%d", -42); }, "-42"},
      {[](Console& c) { c.cprintf("%01d", 7); }, "7"},
      {[](Console& c) { c.cprintf("%01d", 10); }, "10"},
      {[](Console& c) { c.cprintf("%02d", 7); }, "07"},
      {[](Console& c) { c.cprintf("%02d", 24); }, "24"},
      {[](Console& c) { c.cprintf("%03d", 5); }, "005"},
      {[](Console& c) { c.cprintf("%03d", 1234); }, "1234"},
      {[](Console& c) { c.cprintf("%u", 65535u); }, "65535"},
      {[](Console& c) { c.cprintf("%01u", 0u); }, "0"},
      {[](Console& c) { c.cprintf("%02u", 3u); }, "03"},
      {[](Console& c) { c.cprintf("%03u", 42u); }, "042"},
      {[](Console& c) { c.cprintf("%04u", 42u); }, "0042"},
      {[](Console& c) { c.cprintf("%05u", 42u); }, "00042"},
      {[](Console& c) { c.cprintf("%06u", 123u); }, "000123"},
      {[](Console& c) { c.cprintf("%06u", uint32_t{4000000000u}); }, "4000000000"},
      {[](Console& c) { c.cprintf("%06u", uint32_t{100000}); }, "100000"},
      {[](Console& c) { c.cprintf("%%"); }, "%"},
  };
  for (const auto& conversion : cases) {
    Console c;
    conversion.print(c);
    // One column past the text must be blank, so nothing extra or padded was written and the
    // cursor sits right after the text.
    EXPECT_EQ(cols(c, 1, 1, static_cast<int>(conversion.shown.size()) + 1), conversion.shown + " ");
    EXPECT_EQ(c.cursor_column(), static_cast<int>(conversion.shown.size()) + 1) << conversion.shown;
  }
}

TEST(Console, LongFormattedTextIsWrittenWhole) {
  Console c;
  std::string text;
  // The 300 letters plus two brackets make 302 characters. Rows 1 to 3 take 240, and row 4 takes
  // 62, which leaves the cursor at column 63.
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>('a' + i % 26));
  c.cprintf("<%s>", text.c_str());
  const std::string shown = c.row_text(1) + c.row_text(2) + c.row_text(3) + c.row_text(4);
  EXPECT_EQ(shown.substr(0, 302), "<" + text + ">");
  EXPECT_EQ(c.cursor_row(), 4);
  EXPECT_EQ(c.cursor_column(), 63);
}

TEST(Console, CodePage437BytesAreStoredAsTheyAre) {
  Console c;
  // Bytes above 0x7F are stored in the cells unchanged and are not translated on the way in.
  c.cprintf("H D\x82part \xC9\xCD\xBB");
  EXPECT_EQ(cols(c, 1, 1, 12), "H D\x82part \xC9\xCD\xBB");
}

}  // namespace
}  // namespace vela::platform
