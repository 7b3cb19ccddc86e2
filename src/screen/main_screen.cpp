// The main screen: the full redraw from the station state, the command panel with its 24
// labels and the one-row message line.
#include "screen/main_screen.hpp"

#include <cstring>
#include <string>

#include "screen/clock_lines.hpp"
#include "screen/ping_panel.hpp"
#include "screen/primitives.hpp"
#include "screen/receiver_lines.hpp"
#include "screen/title_notices.hpp"

namespace vela {

namespace {

struct Label {
  int16_t colonne;
  int16_t ligne;
  const char* text;
};

// Positions inside the dialog area (2, 16, 79, 23), row by row, left to right.
constexpr Label kLabels[] = {
    {1, 1, "  &) Lect Mem"},
    {25, 1, "1) Erg Mem"},
    {50, 1, "C) Cont"},
    {1, 2, "  Z) RAZ param"},
    {25, 2, "I) Heure Dbt"},
    {50, 2, "P) P\x82riode"},
    {1, 3, nullptr},  // "  M) MS " and the station's own 'M' message
    {25, 3, "H) Message MS"},
    {50, 3, "R) R\x82p\x82tition"},
    {1, 4, "  U/O) Fq RX Up/dOwn"},
    {25, 4, "W) AIDE"},
    {50, 4, "S) DATABASE VHF"},
    {1, 5, "  Q) Quitter"},
    {25, 5, "L) Lissage RX"},
    {50, 5, "B) Beacon vt norm"},
    {1, 6, "  Y) COMMANDE DOS"},
    {25, 6, "A) CQ A"},
    {50, 6, "E) CQ ES"},
    {1, 7, "  D) CQ DX"},
    {25, 7, "X) CQ DX I"},
    {50, 7, "T) CQ TEST"},
    {1, 8, "  F) Msg vt norm * 1"},
    {25, 8, "G) Msg vt norm + rep."},
    {50, 8, "+/-) Vitesse TX      "},
};

// The label of key 'M' shows the message it sends; it stops short of the next column of labels.
std::string label_m(const Reglages& r) {
  constexpr size_t kLargeur = 23;
  std::string label = "  M) MS " + r.message('M').value_or("");
  if (label.size() > kLargeur) label.resize(kLargeur);
  return label;
}

// The message is NUL-terminated by every writer; the bound keeps a missing NUL from running on.
size_t message_length(const StationState& st) {
  return strnlen(st.string, sizeof st.string);
}

// Ten fields one after another from column 2 of row 6; every width is a minimum, so a wider
// value pushes the rest of the line to the right.
void status_line(Station& s) {
  auto& c = s.dev.console;
  const auto& st = s.st;
  // Before the first period choice e is NUL, which the screen shows as a blank.
  const char choice = st.e != 0 ? st.e : ' ';
  c.gotoxy(2, 6);
  c.cprintf(" fact=%06u ", static_cast<unsigned>(st.fact));
  c.cprintf("per=%01d ", static_cast<int>(st.perio));
  c.cprintf("db=%01d ", static_cast<int>(st.hdebu));
  c.cprintf("repet=%01u ", static_cast<unsigned>(st.repet));
  c.cprintf("pause=%01u ", static_cast<unsigned>(st.pause));
  c.cprintf("pt=%06u ", static_cast<unsigned>(st.pt));
  c.cprintf("dpt=%01d ", static_cast<int>(st.dpdt));
  c.cprintf("e=%1c ", choice);
  c.cprintf("erg=%01u ", static_cast<unsigned>(st.enregistre));
  c.cprintf("LgMsg=%03d", static_cast<int>(message_length(st)));
}

}  // namespace

// The order decides what overwrites what: the command panel's corners replace the main
// frame's edges on row 15, and the rule of row 9 is drawn after the statistics line.
void aff(Station& s) {
  auto& c = s.dev.console;
  plein_ecran(c);
  c.clrscr();
  cadre(c, 1, 1, 24, 80);
  PR(c, 2, 2, "      VELA V3.0, 10-12-95");
  avis_titre(s);
  ligne(c, 3);
  aftime(s);
  afmsg(s);
  ligne(c, 5);
  status_line(s);
  lecture(s);
  ligne(c, 9);
  cadre(c, 15, 1, 24, 80);
  afm(s);
  afpings(s);
}

void afm(Station& s) {
  auto& c = s.dev.console;
  zone_dialogue(c);
  c.clrscr();
  for (const Label& label : kLabels) {
    if (label.text != nullptr) {
      PR(c, label.colonne, label.ligne, label.text);
    } else {
      PR(c, label.colonne, label.ligne, label_m(s.reglages).c_str());
    }
  }
  plein_ecran(c);
}

// A message longer than the row scrolls the one-row window, leaving only its end in view.
void afmsg(Station& s) {
  auto& c = s.dev.console;
  c.window(2, 7, 79, 7);
  c.clrscr();
  c.write(" MSG=");
  c.write(std::string_view(s.st.string, message_length(s.st)));
  plein_ecran(c);
}

}  // namespace vela
