// Reading the console model in tests: a run of columns of one row, and whether the full-screen
// window is the active one.
#pragma once

#include <string>

#include "platform/console.hpp"

namespace vela::testing {

// The bytes of columns first..last (1-based, inclusive) of one screen row.
inline std::string cols(const platform::Console& c, int row, int first, int last) {
  return c.row_text(row).substr(static_cast<size_t>(first - 1),
                                static_cast<size_t>(last - first + 1));
}

// True when (1, 1, 80, 25) is the active window. Moves the cursor.
inline bool full_screen_active(platform::Console& c) {
  c.gotoxy(80, 25);
  if (c.cursor_column() != 80 || c.cursor_row() != 25) return false;
  c.gotoxy(1, 1);
  return c.cursor_column() == 1 && c.cursor_row() == 1;
}

}  // namespace vela::testing
