// Line input from the console as standard input behaves under DOS: typed keys are collected
// into a line (echoed at the cursor, Backspace edits, Enter ends it); reads take from that line
// and may leave the rest of it unread until it is discarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console.hpp"
#include "platform/keyboard.hpp"

namespace vela::platform {

class LineInput {
 public:
  // The longest line the console collects; keys typed past it are not taken (nor echoed).
  static constexpr size_t kMaxLine = 127;

  LineInput(Keyboard& keyboard, Console& console) : keyboard_(keyboard), console_(console) {}

  // gets: the rest of the current line (or a new typed line) into buf, without its line end;
  // at most capacity - 1 characters are stored, the rest of the line is dropped.
  void gets(char* buf, size_t capacity);
  // scanf("%d") into a 16-bit unsigned value: blanks and line ends are skipped, then an
  // optional sign and digits are read; the value stored is the number modulo 65536. Text that
  // is not a number leaves the value unchanged and stays unread. Returns whether a number was
  // read.
  bool scanf_int(uint16_t& value);
  // scanf("%s"): blanks and line ends are skipped, then one word up to the next blank or line
  // end; at most capacity - 1 characters are stored, the rest of the word is dropped.
  void scanf_word(char* buf, size_t capacity);
  // The rest of the current line (or a new typed line) whole, without its line end; nothing
  // when keys were typed past kMaxLine, so that a line is never used cut.
  std::optional<std::string> whole_line();
  // Drops whatever an earlier read left unread.
  void discard_unread();

 private:
  // Reads one more typed line (with echo) into pending_, ending in '\n'.
  void read_line();
  int peek();
  int next();

  Keyboard& keyboard_;
  Console& console_;
  std::string pending_;
  size_t pos_ = 0;
  bool overflowed_ = false;  // keys of the pending line were dropped past kMaxLine
};

}  // namespace vela::platform
