// Keyboard waits: the discard and the wait with the live clock.
#include "screen/key_waits.hpp"

#include "screen/clock_lines.hpp"

namespace vela {

void kbb(Station& s) {
  while (s.dev.keyboard.kbhit()) s.dev.keyboard.getch();
}

int lire_touche(Station& s) {
  const int touche = s.dev.keyboard.getch();
  if (touche == 0) s.dev.keyboard.getch();
  return touche;
}

void attendre_touche(Station& s) {
  while (!s.dev.keyboard.kbhit()) {
    aft(s);
    s.dev.keyboard.idle();
  }
}

}  // namespace vela
