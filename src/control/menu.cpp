// The command menu: redraw, re-arm capture unless frozen, wait for a key with the clock
// running, dispatch it, then rebuild the element string and redraw.
#include "control/menu.hpp"

#include "control/main_loop.hpp"
#include "control/messages.hpp"
#include "control/shell_escapes.hpp"
#include "morse/conversion.hpp"
#include "morse/speed.hpp"
#include "platform/station_exit.hpp"
#include "receiver/capture.hpp"
#include "receiver/capture_buffer.hpp"
#include "receiver/commandes.hpp"
#include "schedule/period_dialogs.hpp"
#include "schedule/transmit_window.hpp"
#include "screen/key_waits.hpp"
#include "screen/main_screen.hpp"

namespace vela {

namespace {

// Runs the command of one key of the dispatch range; unassigned keys do nothing.
void commande(Station& s, char key) {
  auto& st = s.st;
  if (message_key(s, key)) return;
  switch (key) {
    case '&':
      touche_lecture(s);
      break;
    case '+':
      st.pt = plus_rapide(st.pt);
      break;
    case '-':
      st.pt = plus_lent(st.pt, st.fact);
      break;
    case '1':
      touche_effacer(s);
      break;
    case 'C':
      // Capture stays off until the next menu entry; the next key, whatever it is, only
      // chooses when sending resumes.
      disableRS(s);
      lire_touche(s);
      break;
    case 'I':
      disableRS(s);
      if (st.perio == 0) periode(s);
      hdb(s);
      zz(s);
      message_prompt(s);
      break;
    case 'L':
      touche_lissage(s);
      break;
    case 'O':
      touche_dee_moins(s);
      break;
    case 'P':
      periode(s);
      if (st.hdebu == 0) {
        hdb(s);
        zz(s);
      }
      message_prompt(s);
      break;
    case 'Q':
      disableRS(s);
      s.dev.speaker.gate_off();
      throw platform::StationExit{platform::kExitQuit, ""};
    case 'R':
      st.repet = (st.repet == 1) ? 0 : 1;
      break;
    case 'S':
      base_de_donnees(s);
      break;
    case 'U':
      touche_dee_plus(s);
      break;
    case 'W':
      aide(s);
      break;
    case 'Y':
      commande_dos(s);
      break;
    default:
      break;
  }
}

}  // namespace

void menu(Station& s) {
  aff(s);
  if (s.st.enregistre == 0) razdelta(s);
  attendre_touche(s);
  const int16_t key = static_cast<int16_t>(maj(static_cast<char>(lire_touche(s))));
  if (key >= '&' && key <= 'Z') commande(s, static_cast<char>(key));
  conversion(s);
  aff(s);
}

}  // namespace vela
