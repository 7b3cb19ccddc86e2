// The conversion of the message into the element string: the message is upper-cased in place,
// then each character becomes one gap mark followed by its elements, or by a second gap mark.
#include "morse/conversion.hpp"

#include <cstddef>
#include <cstdint>

#include "morse/table.hpp"

namespace vela {

char maj(char c) {
  return (c > 0x60 && c < 0x7B) ? static_cast<char>(c - 0x20) : c;
}

namespace {

// Each message character adds at most 8 bytes (a gap and up to 7 elements) and the closing
// adds 2, so even a message that fills its whole array without a terminator fits.
constexpr size_t kMaxPerCharacter = 8;
static_assert(sizeof(StationState::string) * kMaxPerCharacter + 2 <= sizeof(StationState::strang));

}  // namespace

void conversion(Station& s) {
  char* string = s.st.string;
  char* strang = s.st.strang;
  constexpr size_t kStringSize = sizeof s.st.string;

  for (size_t i = 0; i < kStringSize && string[i] != '\0'; ++i) string[i] = maj(string[i]);

  size_t l = 0;
  for (size_t i = 0; i < kStringSize && string[i] != '\0'; ++i) {
    strang[l++] = ' ';
    const char c = string[i];
    const int row = morse_row(static_cast<uint8_t>(c));
    if (row >= 0) {
      for (size_t j = 1; AA[row][j] != '\0'; ++j) strang[l++] = AA[row][j];
    } else if (c == ' ') {
      strang[l++] = ' ';
    } else {
      // Sent as a gap, like a space; the operator sees which character had no code.
      strang[l++] = ' ';
      s.dev.console.cprintf("rien %c", c);
    }
  }
  strang[l++] = ' ';
  strang[l] = '\0';
}

}  // namespace vela
