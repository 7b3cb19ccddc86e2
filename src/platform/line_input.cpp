// STUB: placeholder until its layer is built.
#include "platform/line_input.hpp"

namespace vela::platform {
void LineInput::gets(char* buf, size_t capacity) {
  if (capacity > 0) buf[0] = 0;
}
bool LineInput::scanf_int(uint16_t&) { return false; }
void LineInput::scanf_word(char* buf, size_t capacity) {
  if (capacity > 0) buf[0] = 0;
}
void LineInput::discard_unread() {}
void LineInput::read_line() {}
int LineInput::peek() { return 0; }
int LineInput::next() { return 0; }
}  // namespace vela::platform
