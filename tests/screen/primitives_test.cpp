// Text at a position, rules and double-line frames: edges strictly between the corners,
// corners drawn last, and the framed text box.
#include "screen/primitives.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_cells.hpp"

namespace vela {
namespace {

using platform::Console;
using vela::testing::cols;
using vela::testing::full_screen_active;

constexpr char kH = '\xCD', kV = '\xBA';
constexpr char kTL = '\xC9', kTR = '\xBB', kBL = '\xC8', kBR = '\xBC';

std::string repeat(char c, int n) {
  return std::string(static_cast<size_t>(n), c);
}

// The column of one row between two rows, as text (row by row, top to bottom).
std::string column_text(const Console& c, int column, int first_row, int last_row) {
  std::string text;
  for (int row = first_row; row <= last_row; ++row)
    text.push_back(static_cast<char>(c.at(column, row).ch));
  return text;
}

TEST(Primitives, MainFrameHasItsEdgesStrictlyBetweenItsCorners) {
  Console c;
  cadre(c, 1, 1, 24, 80);
  EXPECT_EQ(c.row_text(1), kTL + repeat(kH, 78) + kTR);
  EXPECT_EQ(c.row_text(24), kBL + repeat(kH, 78) + kBR);
  EXPECT_EQ(column_text(c, 1, 2, 23), repeat(kV, 22));
  EXPECT_EQ(column_text(c, 80, 2, 23), repeat(kV, 22));
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(cols(c, row, 2, 79), repeat(' ', 78)) << row;
  EXPECT_EQ(c.row_text(25), repeat(' ', 80));  // the corner in column 80 of row 24 wraps only
}

TEST(Primitives, FrameTakesRowBeforeColumn) {
  Console c;
  cadre(c, 3, 10, 6, 20);  // rows 3-6, columns 10-20
  EXPECT_EQ(cols(c, 3, 9, 21), ' ' + (kTL + repeat(kH, 9) + kTR) + ' ');
  EXPECT_EQ(cols(c, 6, 10, 20), kBL + repeat(kH, 9) + kBR);
  EXPECT_EQ(column_text(c, 10, 2, 7), ' ' + (kTL + repeat(kV, 2) + kBL) + ' ');
  EXPECT_EQ(column_text(c, 20, 3, 6), kTR + repeat(kV, 2) + kBR);
}

TEST(Primitives, AdjacentCornersLeaveNoEdgeInThatDirection) {
  struct Case {
    int16_t l1, c1, l2, c2;
    std::string top, middle;  // rows l1 and l1 + 1, columns c1 - 1 .. c2 + 1
  };
  const Case cases[] = {
      {3, 5, 4, 6, std::string{' ', kTL, kTR, ' '}, std::string{' ', kBL, kBR, ' '}},
      {3, 5, 6, 6, std::string{' ', kTL, kTR, ' '}, std::string{' ', kV, kV, ' '}},
      {3, 5, 4, 9, ' ' + (kTL + repeat(kH, 3) + kTR) + ' ',
       ' ' + (kBL + repeat(kH, 3) + kBR) + ' '},
  };
  for (const auto& k : cases) {
    Console c;
    cadre(c, k.l1, k.c1, k.l2, k.c2);
    EXPECT_EQ(cols(c, k.l1, k.c1 - 1, k.c2 + 1), k.top) << k.l2 << "," << k.c2;
    EXPECT_EQ(cols(c, k.l1 + 1, k.c1 - 1, k.c2 + 1), k.middle) << k.l2 << "," << k.c2;
    EXPECT_EQ(cols(c, k.l2 + 1, 1, 80), repeat(' ', 80));  // nothing below the frame
  }
}

TEST(Primitives, RuleEndsInTeesAcrossTheWholeWidth) {
  Console c;
  ligne(c, 3);
  EXPECT_EQ(c.row_text(3), '\xCC' + repeat(kH, 78) + '\xB9');
  EXPECT_EQ(c.row_text(2), repeat(' ', 80));
  EXPECT_EQ(c.row_text(4), repeat(' ', 80));
}

TEST(Primitives, CornersAreDrawnLastOverRulesAndFrames) {
  Console c;
  cadre(c, 1, 1, 24, 80);
  ligne(c, 9);
  cadre(c, 15, 1, 24, 80);  // the command panel over the main frame
  cadre(c, 9, 30, 12, 40);  // a frame whose top edge lies on the rule
  EXPECT_EQ(c.at(1, 15).ch, 0xC9);
  EXPECT_EQ(c.at(80, 15).ch, 0xBB);
  EXPECT_EQ(c.at(1, 24).ch, 0xC8);
  EXPECT_EQ(c.at(80, 24).ch, 0xBC);
  EXPECT_EQ(cols(c, 9, 29, 41), std::string{kH} + kTL + repeat(kH, 9) + kTR + kH);
  EXPECT_EQ(c.at(1, 9).ch, 0xCC);  // the rule came after the main frame: its tee stays
}

TEST(Primitives, TextAtAPositionIsNeverAFormat) {
  Console c;
  PR(c, 5, 2, "100%d %s");
  EXPECT_EQ(cols(c, 2, 4, 13), " 100%d %s ");
}

TEST(Primitives, TextOutsideTheWindowGoesOnFromTheCursor) {
  Console c;
  c.window(10, 10, 20, 12);
  c.gotoxy(2, 1);
  PR(c, 50, 1, "ab");  // column 50 is outside the window: the cursor stays at (11, 10)
  EXPECT_EQ(cols(c, 10, 11, 12), "ab");
  EXPECT_EQ(c.row_text(1), repeat(' ', 80));
}

TEST(Primitives, CharacterInColumn80OfRow25ScrollsTheScreen) {
  Console c;
  PR(c, 1, 1, "row one");
  PR(c, 1, 2, "row two");
  ligne(c, 25);
  EXPECT_EQ(cols(c, 1, 1, 7), "row two");
  EXPECT_EQ(c.row_text(24), '\xCC' + repeat(kH, 78) + '\xB9');
  EXPECT_EQ(c.row_text(25), repeat(' ', 80));
}

TEST(Primitives, FramedTextClearsTheInteriorAndRestoresTheFullScreen) {
  Console c;
  for (int row = 9; row <= 15; ++row) PR(c, 1, static_cast<int16_t>(row), repeat('x', 80).c_str());
  const std::string help(75, 'h');
  fenetre(c, 10, 2, 14, 79, help.c_str());
  EXPECT_EQ(c.row_text(9), repeat('x', 80));
  EXPECT_EQ(c.row_text(10), 'x' + (kTL + repeat(kH, 76) + kTR) + 'x');
  EXPECT_EQ(c.row_text(11), std::string("x") + kV + help + ' ' + kV + 'x');
  for (int row = 12; row <= 13; ++row) {
    EXPECT_EQ(c.row_text(row), std::string("x") + kV + repeat(' ', 76) + kV + 'x') << row;
  }
  EXPECT_EQ(c.row_text(14), 'x' + (kBL + repeat(kH, 76) + kBR) + 'x');
  EXPECT_EQ(c.row_text(15), repeat('x', 80));
  EXPECT_TRUE(full_screen_active(c));
}

TEST(Primitives, FramedTextLongerThanARowGoesOnToTheNextInteriorRow) {
  Console c;
  const std::string text = repeat('a', 76) + "bcde";
  fenetre(c, 10, 2, 14, 79, text.c_str());
  EXPECT_EQ(cols(c, 11, 3, 78), repeat('a', 76));
  EXPECT_EQ(cols(c, 12, 2, 8), std::string{kV} + "bcde  ");
}

// A frame with no interior has no window to write in; the text must not land elsewhere and the
// screen around it must not be cleared.
TEST(Primitives, FramedTextWithoutInteriorOnlyDrawsTheFrame) {
  Console c;
  PR(c, 1, 1, "keep");
  fenetre(c, 5, 5, 6, 20, "lost");
  EXPECT_EQ(cols(c, 1, 1, 4), "keep");
  EXPECT_EQ(cols(c, 5, 5, 6), (std::string{kTL, kH}));
  EXPECT_EQ(c.row_text(5).find("lost"), std::string::npos);
  EXPECT_TRUE(full_screen_active(c));
}

}  // namespace
}  // namespace vela
