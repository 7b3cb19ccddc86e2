// Drawing primitives over the console: text at a position, rules and double-line frames, and
// the two windows that every routine comes back to or draws its dialogs in.
#pragma once

#include <cstdint>

#include "platform/console.hpp"

namespace vela {

// Back to the whole screen, as every routine that selected a window leaves the console.
void plein_ecran(platform::Console& c);
// The interior of the command panel, where the dialogs and prompts draw.
void zone_dialogue(platform::Console& c);

void PR(platform::Console& c, int16_t colonne, int16_t ligne, const char* string);
void ligne(platform::Console& c, int16_t lig);
void cadre(platform::Console& c, int16_t ligne1, int16_t colonne1, int16_t ligne2,
           int16_t colonne2);
void fenetre(platform::Console& c, int16_t ligne1, int16_t colonne1, int16_t ligne2,
             int16_t colonne2, const char* string);

}  // namespace vela
