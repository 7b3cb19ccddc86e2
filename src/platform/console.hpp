// The text screen as a model: an 80 x 25 grid of code-page-437 bytes with colours, and the
// console's window, cursor, wrap and scroll rules. All drawing goes here; the terminal backend
// only paints it, and tests read it cell by cell.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace vela::platform {

inline constexpr int kScreenWidth = 80;
inline constexpr int kScreenHeight = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;  // colour 0-15
  uint8_t bg = 0;  // colour 0-7
  bool operator==(const Cell&) const = default;
};

class Console {
 public:
  // Makes that screen rectangle (1-based, inclusive) the active window, cursor to its top-left
  // cell. An inverted rectangle or one not inside the screen is ignored.
  void window(int left, int top, int right, int bottom);
  // Cursor to column x, row y of the active window; a cell outside the window is ignored.
  void gotoxy(int x, int y);
  // Fills the active window with blanks in the current colours; cursor to its top-left cell.
  void clrscr();
  // printf-style output at the cursor inside the active window: past the right edge output
  // goes on at the left of the next row, past the bottom row the window scrolls up one row.
  void cprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes bytes as they are (the same rules as cprintf, no format).
  void write(std::string_view bytes);
  // Line-input echo of a deletion: the cursor steps back one cell, from the left edge to the
  // end of the row above (never above the window's top row), and that cell becomes a blank.
  void erase_back();
  // Shows the model on the real screen now (the screen is otherwise shown whenever the
  // keyboard is read): for a long step with no key read, such as the start-up calibration.
  void present() const {
    if (presenter_) presenter_();
  }
  // What present() calls: the terminal's painter; none in tests and simulations.
  void set_presenter(std::function<void()> presenter) { presenter_ = std::move(presenter); }
  void textcolor(int colour) { fg_ = static_cast<uint8_t>(colour & 0x0F); }
  void textbackground(int colour) { bg_ = static_cast<uint8_t>(colour & 0x07); }

  // Reading the model.
  const Cell& at(int column, int row) const { return cells_[idx(column, row)]; }
  // The bytes of one screen row (columns 1-80).
  std::string row_text(int row) const;
  // Cursor position in screen coordinates.
  int cursor_column() const { return left_ + cx_ - 1; }
  int cursor_row() const { return top_ + cy_ - 1; }
  // Bumped at every change of a cell or of the cursor, so a painter can skip unchanged frames.
  uint64_t generation() const { return generation_; }

 private:
  static int idx(int column, int row) { return (row - 1) * kScreenWidth + (column - 1); }
  void put(uint8_t byte);
  void line_feed();
  void scroll_up();

  std::array<Cell, kScreenWidth * kScreenHeight> cells_{};
  int left_ = 1, top_ = 1, right_ = kScreenWidth, bottom_ = kScreenHeight;
  int cx_ = 1, cy_ = 1;  // cursor, relative to the window
  uint8_t fg_ = 7, bg_ = 0;
  uint64_t generation_ = 0;
  std::function<void()> presenter_;
};

}  // namespace vela::platform
