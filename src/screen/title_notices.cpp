// The title row's notices end in the last cell inside the frame. Both fit side by side (the
// longest pair takes 40 of the 52 free cells): the line's end on the left, the clock warning
// on the right; a text too long for the cells is cut from the right.
#include "screen/title_notices.hpp"

#include <string>

#include "screen/primitives.hpp"

namespace vela {

namespace {

constexpr size_t kPremiere = 28, kDerniere = 79;
constexpr size_t kLargeur = kDerniere - kPremiere + 1;

}  // namespace

void avis_titre(Station& s) {
  auto& c = s.dev.console;
  s.avis_fin_affiche = s.dev.rx.ended_notice();
  std::string texte;
  if (s.avis_fin_affiche != nullptr) texte = s.avis_fin_affiche;
  if (!texte.empty() && !s.reglages.horloge.empty()) texte += "  ";
  texte += s.reglages.horloge;
  if (texte.size() > kLargeur) texte.resize(kLargeur);
  texte.insert(0, kLargeur - texte.size(), ' ');
  PR(c, static_cast<int16_t>(kPremiere), 2, texte.c_str());
}

void avis_titre_si_change(Station& s) {
  if (s.dev.rx.ended_notice() != s.avis_fin_affiche) avis_titre(s);
}

}  // namespace vela
