// STUB: placeholder until its layer is built.
#include "morse/table.hpp"

namespace vela {
const char AA[kMorseRows][10] = {};
int morse_row(uint8_t) { return -1; }
}  // namespace vela
