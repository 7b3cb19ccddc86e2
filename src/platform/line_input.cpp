// Line input as DOS standard input gives it: typed lines collected with echo and editing, and
// the gets / scanf reads that take from them and may leave the rest unread.
#include "platform/line_input.hpp"

namespace vela::platform {

namespace {

bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
bool is_printable(int c) {
  return (c >= 32 && c <= 126) || (c >= 128 && c <= 255);
}

}  // namespace

// Keys already waiting in the keyboard buffer are read first, so what was typed before the read
// starts the line, as it does at a DOS prompt.
void LineInput::read_line() {
  const PromptOpen prompt(keyboard_);  // a paste may give the line
  std::string line;
  bool overflowed = false;
  for (;;) {
    const int key = keyboard_.getch();
    if (key == kEnter || key == '\n') break;
    if (key == 0) {
      keyboard_.getch();  // the scan code of a key without a character
      continue;
    }
    if (key == kBackspace || key == 127) {
      if (!line.empty()) {
        line.pop_back();
        console_.erase_back();
      }
      continue;
    }
    if (!is_printable(key)) continue;
    if (line.size() >= kMaxLine) {
      overflowed = true;
      continue;
    }
    const char byte = static_cast<char>(key);
    line.push_back(byte);
    console_.write(std::string_view(&byte, 1));
  }
  console_.write("\r\n");
  pending_ = std::move(line);
  pending_.push_back('\n');
  pos_ = 0;
  overflowed_ = overflowed;
}

int LineInput::peek() {
  if (pos_ >= pending_.size()) read_line();
  return static_cast<uint8_t>(pending_[pos_]);
}

int LineInput::next() {
  const int c = peek();
  ++pos_;
  return c;
}

void LineInput::gets(char* buf, size_t capacity) {
  size_t stored = 0;
  for (int c = next(); c != '\n'; c = next()) {
    if (stored + 1 < capacity) buf[stored++] = static_cast<char>(c);
  }
  if (capacity > 0) buf[stored] = 0;
}

bool LineInput::scanf_int(uint16_t& value) {
  while (is_blank(peek())) ++pos_;
  // The whole line is at hand, so a sign without a digit after it can stay unread too.
  size_t at = pos_;
  const bool negative = pending_[at] == '-';
  if (pending_[at] == '-' || pending_[at] == '+') ++at;
  if (at >= pending_.size() || !is_digit(static_cast<uint8_t>(pending_[at]))) return false;
  uint16_t number = 0;
  for (; at < pending_.size() && is_digit(static_cast<uint8_t>(pending_[at])); ++at) {
    number = static_cast<uint16_t>(number * 10u + static_cast<unsigned>(pending_[at] - '0'));
  }
  pos_ = at;
  value = negative ? static_cast<uint16_t>(0u - number) : number;
  return true;
}

void LineInput::scanf_word(char* buf, size_t capacity) {
  while (is_blank(peek())) ++pos_;
  size_t stored = 0;
  while (pos_ < pending_.size() && !is_blank(static_cast<uint8_t>(pending_[pos_]))) {
    if (stored + 1 < capacity) buf[stored++] = pending_[pos_];
    ++pos_;
  }
  if (capacity > 0) buf[stored] = 0;
}

std::optional<std::string> LineInput::whole_line() {
  peek();  // a new typed line when nothing is pending
  const size_t end = pending_.find('\n', pos_);
  std::string line = pending_.substr(pos_, end - pos_);
  pos_ = end + 1;
  if (overflowed_) return std::nullopt;
  return line;
}

void LineInput::discard_unread() {
  pending_.clear();
  pos_ = 0;
  overflowed_ = false;
}

}  // namespace vela::platform
