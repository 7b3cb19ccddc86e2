// The command menu: redraw, re-arm capture unless frozen, wait for a key with the clock
// running, dispatch it, then rebuild the element string and redraw.
#include "station/menu.hpp"

#include "morse/conversion.hpp"
#include "platform/station_exit.hpp"
#include "receiver/capture.hpp"
#include "receiver/capture_buffer.hpp"
#include "screen/main_screen.hpp"
#include "station/main_loop.hpp"

namespace vela {

char maj(char c) { return (c > 0x60 && c < 0x7B) ? static_cast<char>(c - 0x20) : c; }

void menu(Station& s) {
  aff(s);
  if (s.st.enregistre == 0) razdelta(s);
  attendre_touche(s);
  const int16_t key = static_cast<int16_t>(maj(static_cast<char>(s.dev.keyboard.getch())));
  if (key >= '&' && key <= 'Z') {
    switch (key) {
      case 'Q':
        disableRS(s);
        s.dev.speaker.gate_off();
        throw platform::StationExit{0, ""};
      default:
        break;
    }
  }
  conversion(s);
  aff(s);
}

}  // namespace vela
