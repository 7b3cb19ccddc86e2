// The Morse code table read through the character-to-row mapping: every row's elements, the
// row layout, and the characters that have no row.
#include "morse/table.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vela {
namespace {

// The elements of a character's row as dots and dashes, or "none".
std::string reading(uint8_t c) {
  // A negative row means the byte has no Morse code, and it reads as "none" so that such bytes can
  // be compared as text.
  const int row = morse_row(c);
  if (row < 0) return "none";
  std::string r;
  // Column 0 holds the character, so the elements start at column 1. A '1' reads as a dot and any
  // other byte as a dash. The walk stops at the first NUL or after column 9; for example, 'A'
  // reads ".-" from the digits "12".
  for (int j = 1; j < 10 && AA[row][j] != '\0'; ++j) r += AA[row][j] == '1' ? '.' : '-';
  return r;
}

// Each case checks three things: the row that morse_row picks, the elements read back through that
// row, and the character stored in that row's column 0.
TEST(MorseTable, EveryCharacterReadsAsItsCodeFromItsRow) {
  struct Case {
    char c;
    int row;
    const char* code;
  };
  const Case cases[] = {
      {'A', 0, ".-"},      {'B', 1, "-..."},      {'C', 2, "-.-."},    {'D', 3, "-.."},
      {'E', 4, "."},       {'F', 5, "..-."},      {'G', 6, "--."},     {'H', 7, "...."},
      {'I', 8, ".."},      {'J', 9, ".---"},      {'K', 10, "-.-"},    {'L', 11, ".-.."},
      {'M', 12, "--"},     {'N', 13, "-."},       {'O', 14, "---"},    {'P', 15, ".--."},
      {'Q', 16, "--.-"},   {'R', 17, ".-."},      {'S', 18, "..."},    {'T', 19, "-"},
      {'U', 20, "..-"},    {'V', 21, "...-"},     {'W', 22, ".--"},    {'X', 23, "-..-"},
      {'Y', 24, "-.--"},   {'Z', 25, "--.."},     {'1', 26, ".----"},  {'2', 27, "..---"},
      {'3', 28, "...--"},  {'4', 29, "....-"},    {'5', 30, "....."},  {'6', 31, "-...."},
      {'7', 32, "--..."},  {'8', 33, "---.."},    {'9', 34, "----."},  {'0', 35, "-----"},
      {'.', 36, ".-.-.-"}, {',', 37, "--..--"},   {'?', 38, "..--.."}, {'-', 39, "-....-"},
      {'=', 40, "-...-"},  {':', 41, "---..."},   {'+', 42, ".-.-."},  {';', 43, "-.-.-."},
      {')', 44, "-.--."},  {'/', 45, "-..-."},    {'"', 46, ".-..-."}, {'$', 47, "...-..-"},
      {'_', 48, "..--.-"}, {'\x82', 49, "..-.."},
  };
  for (const Case& c : cases) {
    // The cast turns '\x82', which is negative where char is signed, into byte 0x82 before the
    // lookup.
    const auto byte = static_cast<uint8_t>(c.c);
    SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << int{byte});
    EXPECT_EQ(morse_row(byte), c.row);
    EXPECT_EQ(reading(byte), c.code);
    // Column 0 documents the row with its character.
    EXPECT_EQ(AA[c.row][0], c.c);
  }
}

// strspn counts the run of '1' and '2' digits from column 1. The longest code here is '$', with
// seven elements.
TEST(MorseTable, RowsHoldOneToSevenDigitsThenOnlyNul) {
  for (int row = 0; row < kMorseRows; ++row) {
    SCOPED_TRACE(::testing::Message() << "row " << row);
    const size_t digits = std::strspn(&AA[row][1], "12");
    EXPECT_GE(digits, 1u);
    EXPECT_LE(digits, 7u);
    // Every column after the digits must be NUL up to column 9, so a reading never picks up a
    // stray byte after the code.
    for (size_t j = 1 + digits; j < 10; ++j) EXPECT_EQ(AA[row][j], '\0');
  }
}

TEST(MorseTable, LowerCaseSpaceAndOtherBytesHaveNoRow) {
  int with_row = 0;
  // All 256 byte values are scanned, not only the listed ones. The count then shows that no byte
  // outside the first test's 50 cases maps to a row.
  for (int byte = 0; byte < 256; ++byte) {
    if (morse_row(static_cast<uint8_t>(byte)) >= 0) ++with_row;
  }
  EXPECT_EQ(with_row, kMorseRows);  // the 50 characters above map to 50 distinct rows
  for (uint8_t byte : {'a', 'z', '\x20', '(', '!', '@', '&', '*', '#', '%', '\'', '\0'}) {
    EXPECT_EQ(morse_row(byte), -1) << "byte " << int{byte};
  }
  // In the upper half of the byte range, 0x82 is the only byte with a row.
  for (int byte : {0x90, 0x83, 0x81, 0xFF}) EXPECT_EQ(morse_row(static_cast<uint8_t>(byte)), -1);
}

}  // namespace
}  // namespace vela
