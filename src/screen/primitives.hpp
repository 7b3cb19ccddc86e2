// Drawing primitives over the console: text at a position, rules and double-line frames.
#pragma once

#include <cstdint>

#include "platform/console.hpp"

namespace vela {

void PR(platform::Console& c, int16_t colonne, int16_t ligne, const char* string);
void ligne(platform::Console& c, int16_t lig);
void cadre(platform::Console& c, int16_t ligne1, int16_t colonne1, int16_t ligne2,
           int16_t colonne2);
void fenetre(platform::Console& c, int16_t ligne1, int16_t colonne1, int16_t ligne2,
             int16_t colonne2, const char* string);

}  // namespace vela
