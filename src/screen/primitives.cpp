// Drawing primitives over the console: text at a position, a rule across the screen, a
// double-line frame and a framed text box, in code-page-437 line characters.
#include "screen/primitives.hpp"

namespace vela {

void plein_ecran(platform::Console& c) {
  c.window(1, 1, platform::kScreenWidth, platform::kScreenHeight);
}

void zone_dialogue(platform::Console& c) {
  c.window(2, 16, 79, 23);
}

namespace {

constexpr const char* kRuleLeft = "\xCC";
constexpr const char* kHorizontal = "\xCD";
constexpr const char* kRuleRight = "\xB9";
constexpr const char* kVertical = "\xBA";
constexpr const char* kTopLeft = "\xC9";
constexpr const char* kTopRight = "\xBB";
constexpr const char* kBottomLeft = "\xC8";
constexpr const char* kBottomRight = "\xBC";

}  // namespace

// The text goes out as it is: a '%' in it is printed, never taken as a conversion.
void PR(platform::Console& c, int16_t colonne, int16_t ligne, const char* string) {
  c.gotoxy(colonne, ligne);
  c.cprintf("%s", string);
}

void ligne(platform::Console& c, int16_t lig) {
  PR(c, 1, lig, kRuleLeft);
  for (uint16_t col = 2; col <= 79; ++col) PR(c, static_cast<int16_t>(col), lig, kHorizontal);
  PR(c, 80, lig, kRuleRight);
}

// Edges strictly between the corners, corners last: a frame drawn over a rule or another frame
// keeps its own corners.
void cadre(platform::Console& c, int16_t ligne1, int16_t colonne1, int16_t ligne2,
           int16_t colonne2) {
  for (uint16_t col = static_cast<uint16_t>(colonne1 + 1); col < colonne2; ++col) {
    PR(c, static_cast<int16_t>(col), ligne1, kHorizontal);
  }
  for (uint16_t col = static_cast<uint16_t>(colonne1 + 1); col < colonne2; ++col) {
    PR(c, static_cast<int16_t>(col), ligne2, kHorizontal);
  }
  for (uint16_t row = static_cast<uint16_t>(ligne1 + 1); row < ligne2; ++row) {
    PR(c, colonne1, static_cast<int16_t>(row), kVertical);
  }
  for (uint16_t row = static_cast<uint16_t>(ligne1 + 1); row < ligne2; ++row) {
    PR(c, colonne2, static_cast<int16_t>(row), kVertical);
  }
  PR(c, colonne1, ligne1, kTopLeft);
  PR(c, colonne2, ligne1, kTopRight);
  PR(c, colonne1, ligne2, kBottomLeft);
  PR(c, colonne2, ligne2, kBottomRight);
}

// A frame without interior (adjacent corners) or off the screen gets no text: the console
// would ignore the window and the clear would wipe the whole screen instead.
void fenetre(platform::Console& c, int16_t ligne1, int16_t colonne1, int16_t ligne2,
             int16_t colonne2, const char* string) {
  cadre(c, ligne1, colonne1, ligne2, colonne2);
  const int left = colonne1 + 1, top = ligne1 + 1, right = colonne2 - 1, bottom = ligne2 - 1;
  const bool interior = left >= 1 && top >= 1 && right <= platform::kScreenWidth &&
                        bottom <= platform::kScreenHeight && left <= right && top <= bottom;
  if (interior) {
    c.window(left, top, right, bottom);
    c.clrscr();
    c.cprintf("%s", string);
  }
  c.window(1, 1, platform::kScreenWidth, platform::kScreenHeight);
}

}  // namespace vela
