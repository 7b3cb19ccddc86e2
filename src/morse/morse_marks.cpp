// Morse timing of a text, with the standard gaps between characters
// and words.
#include "morse/morse_marks.hpp"

#include "morse/table.hpp"

namespace vela {

namespace {

// The element digits of a character ('1' dot, '2' dash), from the station's own Morse table;
// empty for a character without a code.
std::string_view code_of(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const int row = morse_row(static_cast<uint8_t>(c));
  if (row < 0) return {};
  return std::string_view(AA[row] + 1);
}

}  // namespace

std::vector<platform::Mark> morse_marks(std::string_view text, platform::Nanos dot,
                                        platform::Nanos* length) {
  std::vector<platform::Mark> marks;
  int64_t units = 0;  // start of the next element, in dots
  bool word_gap = false;
  for (char c : text) {
    if (c == ' ') {
      word_gap = !marks.empty();
      continue;
    }
    const std::string_view code = code_of(c);
    if (code.empty()) continue;
    if (!marks.empty()) units += word_gap ? 6 : 2;  // on top of the gap after each element
    word_gap = false;
    for (char e : code) {
      const int64_t len = e == '2' ? 3 : 1;
      marks.push_back({dot * units, dot * (units + len)});
      units += len + 1;
    }
  }
  if (length) *length = marks.empty() ? platform::Nanos{0} : marks.back().end;
  return marks;
}

}  // namespace vela
