// The text screen model: window, cursor, clear, formatted output with wrap and scroll.
#include "platform/console.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace vela::platform {

void Console::window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenWidth || bottom > kScreenHeight || left > right ||
      top > bottom) {
    return;
  }
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  cx_ = 1;
  cy_ = 1;
  ++generation_;
}

void Console::gotoxy(int x, int y) {
  if (x < 1 || y < 1 || x > right_ - left_ + 1 || y > bottom_ - top_ + 1) return;
  cx_ = x;
  cy_ = y;
  ++generation_;
}

void Console::clrscr() {
  for (int row = top_; row <= bottom_; ++row) {
    for (int col = left_; col <= right_; ++col) cells_[idx(col, row)] = Cell{' ', fg_, bg_};
  }
  cx_ = 1;
  cy_ = 1;
  ++generation_;
}

// Most texts are short: they are formatted on the stack, longer ones in a buffer of their size.
void Console::cprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  char small[256];
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length > 0 && static_cast<size_t>(length) < sizeof small) {
    write(std::string_view(small, static_cast<size_t>(length)));
  } else if (length > 0) {
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    write(std::string_view(text.data(), static_cast<size_t>(length)));
  }
  va_end(again);
}

void Console::write(std::string_view bytes) {
  for (char c : bytes) put(static_cast<uint8_t>(c));
  ++generation_;
}

// Unlike a backspace byte, this follows a typed line back across the row where it wrapped.
void Console::erase_back() {
  if (cx_ > 1) {
    --cx_;
  } else if (cy_ > 1) {
    --cy_;
    cx_ = right_ - left_ + 1;
  } else {
    return;
  }
  cells_[idx(left_ + cx_ - 1, top_ + cy_ - 1)] = Cell{' ', fg_, bg_};
  ++generation_;
}

// Control characters act as on the PC console: bell is silent here, backspace steps back
// within the row, line feed moves down a row, carriage return goes to the left edge.
void Console::put(uint8_t byte) {
  const int width = right_ - left_ + 1;
  switch (byte) {
    case '\a':
      return;
    case '\b':
      if (cx_ > 1) --cx_;
      return;
    case '\n':
      line_feed();
      return;
    case '\r':
      cx_ = 1;
      return;
    default:
      break;
  }
  cells_[idx(left_ + cx_ - 1, top_ + cy_ - 1)] = Cell{byte, fg_, bg_};
  if (++cx_ > width) {
    cx_ = 1;
    line_feed();
  }
}

void Console::line_feed() {
  if (++cy_ > bottom_ - top_ + 1) {
    cy_ = bottom_ - top_ + 1;
    scroll_up();
  }
}

void Console::scroll_up() {
  for (int row = top_; row < bottom_; ++row) {
    for (int col = left_; col <= right_; ++col) cells_[idx(col, row)] = cells_[idx(col, row + 1)];
  }
  for (int col = left_; col <= right_; ++col) cells_[idx(col, bottom_)] = Cell{' ', fg_, bg_};
}

std::string Console::row_text(int row) const {
  std::string text;
  for (int col = 1; col <= kScreenWidth; ++col) text.push_back(static_cast<char>(at(col, row).ch));
  return text;
}

}  // namespace vela::platform
