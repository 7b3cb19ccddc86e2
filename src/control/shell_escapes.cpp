// The keys that hand the terminal over for one command: the help file in the pager, a search
// of the station database, and the operator's own command line.
#include "control/shell_escapes.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include "control/files.hpp"
#include "platform/cp437.hpp"
#include "receiver/capture.hpp"
#include "screen/key_waits.hpp"

namespace vela {

namespace {

constexpr const char* kFin = "FIN : APPUYER SUR UNE TOUCHE POUR CONTINUER";

// Every escape runs with capture stopped (not frozen) and the key up, on a cleared screen.
void preparer(Station& s) {
  disableRS(s);
  s.dev.console.clrscr();
}

// Shows the prompt and reads the whole line typed after it, in the system's UTF-8 (the
// screen and keyboard speak code page 437). A line typed past its limit is refused with a
// sentence, never used cut: a cut command line or path is not what the operator asked for.
std::optional<std::string> lire_ligne(Station& s, const char* invite, const char* refus) {
  s.dev.console.write(invite);
  kbb(s);
  s.dev.input.discard_unread();
  std::optional<std::string> ligne = s.dev.input.whole_line();
  if (!ligne) {
    s.dev.console.write(refus);
    return std::nullopt;
  }
  return platform::cp437_to_utf8(*ligne);
}

static_assert(platform::LineInput::kMaxLine == 127, "the refusals below name the limit");

// The closing line and key of an escape that ran nothing, on the station's own screen.
void fin_sans_commande(Station& s) {
  s.dev.console.write(kFin);
  lire_touche(s);
  kbb(s);
}

}  // namespace

// The pager: $PAGER when it is set (its words as the argument vector, no shell), else more.
std::vector<std::string> pager_argv(const char* pager, const std::string& fichier) {
  std::vector<std::string> argv;
  std::string mot;
  for (const char* c = pager != nullptr ? pager : ""; *c != '\0'; ++c) {
    if (*c == ' ' || *c == '\t') {
      if (!mot.empty()) argv.push_back(std::move(mot));
      mot.clear();
    } else {
      mot += *c;
    }
  }
  if (!mot.empty()) argv.push_back(std::move(mot));
  if (argv.empty()) argv.push_back("more");
  argv.push_back(fichier);
  return argv;
}

void aide(Station& s) {
  preparer(s);
  s.dev.shell.run(pager_argv(std::getenv("PAGER"), fichier_aide()), kFin);
  kbb(s);
}

// The search text is one argument of grep, never seen by a shell: whatever it holds is
// searched for as fixed text, and "--" keeps a leading '-' from reading as an option.
std::vector<std::string> recherche_argv(const std::string& texte) {
  return {"grep", "-F", "--", texte, fichier_station()};
}

void base_de_donnees(Station& s) {
  preparer(s);
  const auto texte =
      lire_ligne(s, "INDICATIF ou LOCATOR (complet ou fraction) =",
                 "Texte trop long (127 caract\x8Ares au plus) : recherche non faite.\r\n");
  if (!texte) return fin_sans_commande(s);
  // No database in any folder: the hand-over shows where it was looked for instead.
  const std::string manque = absent("VELA.DTB");
  s.dev.shell.run(
      manque.empty() ? recherche_argv(*texte) : std::vector<std::string>{"printf", "%s\\n", manque},
      kFin);
  kbb(s);
}

void commande_dos(Station& s) {
  preparer(s);
  const auto ligne =
      lire_ligne(s, "COMMANDE DOS =",
                 "Ligne trop longue (127 caract\x8Ares au plus) : commande non lanc\x82"
                 "e.\r\n");
  if (!ligne) return fin_sans_commande(s);
  // Running the operator's own line is the job of this key: it goes to the shell as typed.
  s.dev.shell.system(*ligne, kFin);
  kbb(s);
}

}  // namespace vela
