// Code page 437 to Unicode and back: the screen model holds CP437 bytes, the terminal speaks
// UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vela::platform {

// The glyph the PC's text mode shows for a byte (box drawing, accents, the pictures of the
// control bytes; byte 0 shows as a blank).
char32_t cp437_to_unicode(uint8_t byte);
// The byte for a typed character: printable ASCII as itself, the characters of bytes
// 0x80-0xFF as that byte; -1 when the character has no CP437 form.
int unicode_to_cp437(char32_t code_point);
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);
// A CP437 text as UTF-8, for writing on the terminal outside the screen model.
std::string cp437_to_utf8(std::string_view bytes);

}  // namespace vela::platform
