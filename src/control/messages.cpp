// The message keys: each loads a built-in text or asks for one, then sets how it is sent;
// the word prompt `ms` and the whole-line prompt of the schedule keys.
#include "control/messages.hpp"

#include <array>
#include <cstring>

#include "platform/keyboard.hpp"
#include "receiver/capture.hpp"
#include "screen/key_waits.hpp"
#include "screen/main_screen.hpp"

namespace vela {

namespace {

enum class Vitesse { normale, ms, zero };

// -1 in a setting means "left as it is".
struct ToucheMessage {
  char touche;
  const char* invite;  // the prompt of a typed message; nullptr: the station's own message
  int perio;
  int hdebu;
  int16_t dpdt;
  uint32_t repet;
  uint32_t pause;
  Vitesse vitesse;
};

// The texts of the built-in messages come from the station's settings, filled with its
// identity; 'Z' has none and empties the message.
constexpr std::array<ToucheMessage, 11> kTouches{{
    {'T', nullptr, 0, -1, 1, 1, 3, Vitesse::normale},
    {'A', nullptr, 0, -1, 1, 1, 5, Vitesse::normale},
    {'E', nullptr, 0, -1, 1, 1, 5, Vitesse::normale},
    {'D', nullptr, 0, -1, 1, 1, 10, Vitesse::normale},
    {'X', nullptr, 0, -1, 1, 1, 10, Vitesse::normale},
    {'B', nullptr, 0, -1, 1, 1, 0, Vitesse::normale},
    {'M', nullptr, 0, 0, 1, 1, 0, Vitesse::ms},
    {'F', "MESSAGE NORMAL SANS REPETITION =", 0, -1, 1, 0, 0, Vitesse::normale},
    {'G', "MESSAGE NORMAL AVEC REPETITION SANS PAUSE =", 0, -1, 1, 1, 0, Vitesse::normale},
    {'H', "MESSAGE MS=", -1, -1, 1, 1, 0, Vitesse::ms},
    {'Z', nullptr, 0, 0, 0, 0, 0, Vitesse::zero},
}};

// The dialog area inside the command panel.
constexpr int kDialogueGauche = 2, kDialogueHaut = 16, kDialogueDroite = 79, kDialogueBas = 23;

uint32_t vitesse_pt(const StationState& st, Vitesse v) {
  switch (v) {
    case Vitesse::normale:
      return st.fact;
    case Vitesse::ms:
      return st.fact >> 3;
    case Vitesse::zero:
      break;
  }
  return 0;
}

void copier_message(StationState& st, const char* texte) {
  std::strncpy(st.string, texte, sizeof st.string - 1);
  st.string[sizeof st.string - 1] = '\0';
}

// Selects the dialog area (cursor to its top left), clears it when asked, prints the prompt.
void invite_dialogue(Station& s, const char* invite, bool effacer) {
  auto& c = s.dev.console;
  c.window(kDialogueGauche, kDialogueHaut, kDialogueDroite, kDialogueBas);
  if (effacer) c.clrscr();
  c.write(invite);
}

}  // namespace

bool message_key(Station& s, char key) {
  for (const ToucheMessage& t : kTouches) {
    if (t.touche != key) continue;
    auto& st = s.st;
    disableRS(s);
    if (t.invite == nullptr) {
      copier_message(st, s.reglages.message(key).value_or("").c_str());
    } else {
      ms(s, t.invite);
    }
    if (t.perio >= 0) st.perio = static_cast<uint16_t>(t.perio);
    if (t.hdebu >= 0) st.hdebu = static_cast<uint16_t>(t.hdebu);
    st.dpdt = t.dpdt;
    st.repet = t.repet;
    st.pause = t.pause;
    st.pt = vitesse_pt(st, t.vitesse);
    return true;
  }
  return false;
}

void ms(Station& s, const char* st) {
  kbb(s);
  s.dev.input.discard_unread();
  invite_dialogue(s, st, true);
  s.st.string[0] = '\0';
  const platform::PromptOpen prompt(s.dev.keyboard);  // a paste may give the word
  while (s.st.string[0] == '\0') {
    invite_dialogue(s, st, true);
    attendre_touche(s);
    // The live clock selected other windows: back to the dialog, cursor right after the
    // prompt, so the typed word is echoed there.
    invite_dialogue(s, st, false);
    s.dev.input.scanf_word(s.st.string, sizeof s.st.string);
  }
  s.dev.console.window(1, 1, platform::kScreenWidth, platform::kScreenHeight);
  afmsg(s);
}

void message_prompt(Station& s) {
  auto& st = s.st;
  if (st.string[0] != '\0') return;
  auto& c = s.dev.console;
  while (st.string[0] == '\0') {
    c.window(1, 1, platform::kScreenWidth, platform::kScreenHeight);
    c.clrscr();
    c.write("MESSAGE=");
    kbb(s);
    s.dev.input.discard_unread();
    s.dev.input.gets(st.string, sizeof st.string);
  }
  st.dpdt = 1;
  st.repet = 1;
  st.pause = 0;
  st.pt = vitesse_pt(st, Vitesse::ms);
}

}  // namespace vela
