// The two waits on the keyboard that every dialog uses: discard the waiting keys, and wait for
// a key while the live clock runs.
#pragma once

#include "station/station.hpp"

namespace vela {

// Discards every key waiting in the keyboard buffer.
void kbb(Station& s);
// Reads one key and returns its code. A key without a character (0, then its scan code) is
// read whole and gives 0: its scan code is never left to be read as the next key.
int lire_touche(Station& s);
// Waits until a key is available, refreshing the live clock on every pass.
void attendre_touche(Station& s);

}  // namespace vela
