// The built-in message templates and the filling of their identity fields.
#include "station/reglages.hpp"

#include <algorithm>

namespace vela {

namespace {

// Pairs a menu key with its built-in template; modele_par_defaut searches these pairs one by one.
struct ModeleDefaut {
  char touche;
  std::string_view texte;
};

// The keys appear in the same order as kTouchesModeles. In the 'D' and 'X' templates {square}
// follows a "/", so an empty square takes that slash away with it.
constexpr ModeleDefaut kModeles[] = {
    {'T', "TEST {call} {call} TEST K"},
    {'A', "CQA CQA {call} {call} CQA CQA {call} {call} +A K"},
    {'E', "CQES {call} {call} ES K"},
    {'D',
     "CQ DX {call} {call}/{square} CQ DX {call} {call}/{square} CQ DX {call} {call}/{square} +DX "
     "K"},
    {'X', "CQI {call} {call}/{square} CQI {call} {call}/{square} CQI {call} {call}/{square} +I K"},
    {'B', "{call} BEACON {call} BEACON IN {qra}/{locator} EEEEEE"},
    {'M', "CQ{call}"},
};

// Returns a pointer into `id`, so the result is valid only as long as `id` is. An unknown name
// gives nullptr, which developper turns into its error sentence.
const std::string* champ(std::string_view nom, const Identite& id) {
  if (nom == "call") return &id.call;
  if (nom == "square") return &id.square;
  if (nom == "qra") return &id.qra;
  if (nom == "locator") return &id.locator;
  return nullptr;
}

}  // namespace

// An empty view for a key with no template; the default member initializer of Reglages::modeles
// calls this once for each key of kTouchesModeles.
std::string_view modele_par_defaut(char touche) {
  for (const ModeleDefaut& m : kModeles) {
    if (m.touche == touche) return m.texte;
  }
  return {};
}

// With call "F6ABC" and square empty, "{call}/{square}" yields "F6ABC/" and then the empty square
// pops the slash, giving "F6ABC". With call empty and square "JN", the empty call sets
// avaler_barre, the "/" is skipped and the result is "JN".
std::string developper(std::string_view modele, const Identite& id, std::string& erreur) {
  std::string texte;
  // Set after an empty field: a "/" that follows goes with it.
  bool avaler_barre = false;
  // The index is advanced by hand because a field jumps it past its closing brace.
  for (size_t i = 0; i < modele.size();) {
    if (modele[i] != '{') {
      if (!(avaler_barre && modele[i] == '/')) texte += modele[i];
      avaler_barre = false;
      ++i;
      continue;
    }
    // A "{" inside a field is not treated specially: "{a{b}" reads the name "a{b", which is an
    // unknown field.
    const size_t fin = modele.find('}', i);
    if (fin == std::string_view::npos) {
      erreur = "une accolade « { » n'est pas fermée";
      return {};
    }
    const std::string_view nom = modele.substr(i + 1, fin - i - 1);
    const std::string* valeur = champ(nom, id);
    if (valeur == nullptr) {
      erreur = "le champ « {" + std::string(nom) +
               "} » n'existe pas (champs : {call}, {square}, {qra}, {locator})";
      return {};
    }
    // Cleared here so that only the character right after this field can be swallowed.
    avaler_barre = false;
    if (!valeur->empty()) {
      texte += *valeur;
    } else if (!texte.empty() && texte.back() == '/') {
      texte.pop_back();
    } else {
      avaler_barre = true;
    }
    i = fin + 1;
  }
  return texte;
}

std::optional<std::string> Reglages::message(char touche) const {
  const auto* p = std::find(kTouchesModeles.begin(), kTouchesModeles.end(), touche);
  if (p == kTouchesModeles.end()) return std::nullopt;
  std::string erreur;
  // The pointer difference is the key's position in kTouchesModeles, which is also its index in
  // `modeles`. A template that fails to expand comes back as an empty string rather than nullopt,
  // and the error sentence is dropped.
  return developper(modeles[static_cast<size_t>(p - kTouchesModeles.begin())], identite, erreur);
}

}  // namespace vela
