// The built-in message templates filled with the station's identity: the placeholders by
// default, the configured fields, an empty field taking its "/" along, and broken templates.
#include "station/reglages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vela {
namespace {

// Each case gives a fresh Reglages only an identity and reads one key's template; with the default
// identity every field prints its placeholder instead.
TEST(Reglages, MessagesFilledWithTheIdentity) {
  const Identite f6abc{"F6ABC", "JN", "JN18D", "JN18DU"};
  // The call keeps its own slashes, and the two empty middle fields make key 'X' print the call
  // alone and key 'B' print only the last locator.
  const Identite sans_suffixes{"F/DL1ABC/P", "", "", "JN18DU"};
  struct Cas {
    const char* nom;
    Identite id;
    char touche;
    const char* message;
  };
  const Cas cas[] = {
      {"placeholders", {}, 'X', "CQI QQ0QQ QQ0QQ/ZZ CQI QQ0QQ QQ0QQ/ZZ CQI QQ0QQ QQ0QQ/ZZ +I K"},
      {"placeholders", {}, 'B', "QQ0QQ BEACON QQ0QQ BEACON IN ZZ00A/AA00AA EEEEEE"},
      {"call and square", f6abc, 'D',
       "CQ DX F6ABC F6ABC/JN CQ DX F6ABC F6ABC/JN CQ DX F6ABC F6ABC/JN +DX K"},
      {"both locators", f6abc, 'B', "F6ABC BEACON F6ABC BEACON IN JN18D/JN18DU EEEEEE"},
      {"call with its own parts", sans_suffixes, 'M', "CQF/DL1ABC/P"},
      {"empty square drops its /", sans_suffixes, 'X',
       "CQI F/DL1ABC/P F/DL1ABC/P CQI F/DL1ABC/P F/DL1ABC/P CQI F/DL1ABC/P F/DL1ABC/P +I K"},
      {"empty qra drops its /", sans_suffixes, 'B',
       "F/DL1ABC/P BEACON F/DL1ABC/P BEACON IN JN18DU EEEEEE"},
  };
  for (const Cas& c : cas) {
    Reglages r;
    r.identite = c.id;
    EXPECT_EQ(r.message(c.touche), c.message) << c.nom << " " << c.touche;
  }
  // Keys without a built-in template, 'F' included, give no message at all rather than an empty
  // one.
  Reglages r;
  EXPECT_EQ(r.message('Z'), std::nullopt);
  EXPECT_EQ(r.message('F'), std::nullopt);
}

TEST(Reglages, RedefinedTemplates) {
  struct Cas {
    const char* modele;
    const char* texte;   // nullptr: refused
    const char* erreur;  // part of the reason
  };
  const Cas cas[] = {
      {"CQ {call} {locator} K", "CQ F6ABC JN18DU K", ""},
      {"{call}", "F6ABC", ""},
      {"QRV {square}/{call}", "QRV F6ABC", ""},  // the empty field takes the "/" after it
      {"CQ {cal} K", nullptr, "{cal}"},
      {"CQ {call K", nullptr, "pas fermée"},
  };
  // The second and third fields are empty, so "{square}/{call}" yields only "F6ABC".
  const Identite id{"F6ABC", "", "", "JN18DU"};
  for (const Cas& c : cas) {
    std::string erreur;
    // The reason comes back through `erreur`, which stays empty on success; for a refused template
    // only that reason is checked, never the returned text.
    const std::string texte = developper(c.modele, id, erreur);
    if (c.texte != nullptr) {
      EXPECT_EQ(texte, c.texte) << c.modele;
      EXPECT_EQ(erreur, "") << c.modele;
    } else {
      EXPECT_NE(erreur.find(c.erreur), std::string::npos) << c.modele << ": " << erreur;
    }
  }
}

}  // namespace
}  // namespace vela
