// The CP437 glyph table: the screen's box, block and accented characters reach the terminal
// as the right Unicode characters, and typed characters come back as the same bytes.
#include "platform/cp437.hpp"

#include <gtest/gtest.h>

namespace vela::platform {
namespace {

TEST(Cp437, GlyphsOfTheBytesTheScreenUses) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0xCD, U'═'}, {0xBA, U'║'}, {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'},
      {0xCC, U'╠'}, {0xB9, U'╣'}, {0xDB, U'█'}, {0x82, U'é'}, {0x85, U'à'}, {0x8A, U'è'},
      {0x87, U'ç'}, {0x88, U'ê'}, {0x90, U'É'}, {0xC4, U'─'}, {0xB3, U'│'}, {0xF8, U'°'},
      {0xE1, U'ß'}, {'A', U'A'},  {' ', U' '},  {0x00, U' '}, {0x7F, U'⌂'}, {0x01, U'☺'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph) << int(c.byte);
  }
}

TEST(Cp437, EveryUpperByteRoundTripsAndGlyphsAreDistinct) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(b))), b) << b;
  }
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(unicode_to_cp437(static_cast<char32_t>(c)), c);
}

TEST(Cp437, CharactersWithoutAByteAreRefused) {
  EXPECT_EQ(unicode_to_cp437(U'€'), -1);
  EXPECT_EQ(unicode_to_cp437(U'☺'), -1);  // a picture of a control byte is not typed as one
  EXPECT_EQ(unicode_to_cp437(0x1F600), -1);
  EXPECT_EQ(unicode_to_cp437(U'\n'), -1);
}

TEST(Cp437, TextToUtf8) {
  EXPECT_EQ(cp437_to_utf8("P\x82riode \xDB\xCD"), "Période █═");
}

}  // namespace
}  // namespace vela::platform
