// The period choice and start-time dialogs, drawn in the command panel's interior while the
// live clock keeps running.
#include "schedule/period_dialogs.hpp"

#include <array>
#include <cstdint>

#include "platform/keyboard.hpp"
#include "screen/clock_lines.hpp"
#include "screen/key_waits.hpp"
#include "screen/primitives.hpp"

namespace vela {

namespace {

struct Choix {
  int16_t colonne;
  int16_t ligne;
  const char* libelle;
};

constexpr std::array<Choix, 7> kChoix{{
    {1, 1, "  0) = Pas de periode"},
    {25, 1, "1) = 1 minute"},
    {50, 1, "2) = 2 minutes"},
    {1, 2, "  3) = 2,5 minutes"},
    {25, 2, "4) = 5 minutes"},
    {50, 2, "5) = 30 secondes"},
    {1, 3, "  6) = 10 secondes"},
}};

struct Champ {
  const char* invite;
  uint16_t limite;  // first value out of range
  uint8_t platform::TimeOfDay::*champ;
};

constexpr std::array<Champ, 3> kChamps{{
    {"  Heure de d\x82"
     "part : ",
     24, &platform::TimeOfDay::ti_hour},
    {"  Minute de d\x82"
     "part : ",
     60, &platform::TimeOfDay::ti_min},
    {"  Seconde de d\x82"
     "part : ",
     60, &platform::TimeOfDay::ti_sec},
}};

}  // namespace

void periode(Station& s) {
  auto& c = s.dev.console;
  auto& st = s.st;
  zone_dialogue(c);
  c.clrscr();
  for (const auto& choix : kChoix) PR(c, choix.colonne, choix.ligne, choix.libelle);
  plein_ecran(c);
  kbb(s);

  // The key is read as a signed character: codes 128 to 255 are negative and keep the loop
  // going, like every code outside '0' to '6'.
  st.e = 0;
  while (st.e < '0') {
    attendre_touche(s);
    st.e = static_cast<char>(lire_touche(s));
    if (st.e > '6') st.e = 0;
  }
  aftime(s);

  zone_dialogue(c);
  c.clrscr();
  plein_ecran(c);
  st.dpdt = 0;
  st.perio = 1;
  if (st.e == '0') st.perio = 0;
}

void hdb(Station& s) {
  auto& c = s.dev.console;
  auto& st = s.st;
  zone_dialogue(c);
  c.clrscr();
  PR(c, 1, 1, kChamps[0].invite);

  for (const auto& champ : kChamps) {
    // Only what is typed after the prompt counts.
    kbb(s);
    s.dev.input.discard_unread();
    uint16_t m = 255;
    const platform::PromptOpen prompt(s.dev.keyboard);  // a paste may give the number
    while (m >= champ.limite) {
      zone_dialogue(c);
      c.clrscr();
      PR(c, 1, 1, champ.invite);
      attendre_touche(s);
      // The entry echoes from the top-left cell, over the blanks that open the prompt.
      zone_dialogue(c);
      s.dev.input.scanf_int(m);
      // A rejected entry may leave text behind (letters, a second number): it must not be
      // taken as the next attempt.
      if (m >= champ.limite) s.dev.input.discard_unread();
    }
    st.dep.*champ.champ = static_cast<uint8_t>(m);
    aftime(s);
  }

  plein_ecran(c);
  st.fff = st.dep;
  st.hdebu = 1;
  st.dpdt = 0;
  aftime(s);
}

}  // namespace vela
