// The Morse code table: for each of the 50 characters the keyer can send, its elements as
// '1' (dot) and '2' (dash).
#pragma once

#include <cstdint>

namespace vela {

inline constexpr int kMorseRows = 50;
extern const char AA[kMorseRows][10];

// The row of AA for an (upper-cased) character byte, or -1 when it has none.
int morse_row(uint8_t c);

}  // namespace vela
