// The receiver's screen lines, drawn from the station state. Entries are read whole (atomic
// 16-bit), since capture may still be armed.
#include "screen/receiver_lines.hpp"

#include <algorithm>
#include <cstdint>

#include "screen/primitives.hpp"

namespace vela {

void lecture(Station& s) {
  auto& st = s.st;
  auto& c = s.dev.console;
  c.window(2, 8, 79, 9);
  const uint16_t nb = st.delta_ecr.load(std::memory_order_acquire);
  const uint16_t ct = nb < kCaptureEntries ? st.delta_t[nb].load(std::memory_order_relaxed) : 0;
  c.cprintf(" min=%04u", unsigned{st.min});
  c.cprintf(" moy=%04u", unsigned{st.moy});
  c.cprintf(" max=%05u", unsigned{st.max});
  c.cprintf(" mx=%01u", unsigned{st.mx.load(std::memory_order_relaxed)});
  c.cprintf(" lisse=%02u", unsigned{st.lisse});
  c.cprintf(" dee=%03u", unsigned{st.dee});
  c.cprintf(" dec=%03u", unsigned{st.dec});
  c.cprintf(" nb=%06u ct=%05u", unsigned{nb}, unsigned{ct});
  plein_ecran(c);
}

void affbuf(Station& s, uint16_t l) {
  affbuf(s, l, s.st.ee);
}

void affbuf(Station& s, uint16_t l, uint16_t nbt) {
  auto& c = s.dev.console;
  // decode never lets ee be 0; a guard all the same against a division by zero.
  const uint16_t ee = nbt == 0 ? 1 : nbt;
  c.window(1, 25, 80, 25);
  c.clrscr();
  c.cprintf("nbt=%u cour=%u", unsigned{nbt}, unsigned{l});
  // Past the end the column lies beyond the window, where the marker follows the text; it is
  // held within 16 bits so that it never wraps back into the window.
  const uint32_t colonne = 20 + uint32_t{60} * l / ee;
  PR(c, static_cast<int16_t>(std::min<uint32_t>(colonne, INT16_MAX)), 1, "\xDB");
  plein_ecran(c);
}

}  // namespace vela
