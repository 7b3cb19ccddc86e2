// The keys that hand the terminal over for one command: the help file in the pager, a search
// of the station database, and the operator's own command line.
#include "control/shell_escapes.hpp"

#include <cstdlib>

#include "control/files.hpp"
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

// Shows the prompt and reads one whole line typed after it, cut to the buffer.
template <size_t N>
void lire_ligne(Station& s, const char* invite, char (&tampon)[N]) {
  s.dev.console.write(invite);
  kbb(s);
  s.dev.input.discard_unread();
  s.dev.input.gets(tampon, N);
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
  char question1[10];  // at most 9 characters of search text
  lire_ligne(s, "INDICATIF ou LOCATOR (complet ou fraction) =", question1);
  // No database in any folder: the hand-over shows where it was looked for instead.
  const std::string manque = absent("VELA.DTB");
  s.dev.shell.run(manque.empty() ? recherche_argv(question1)
                                 : std::vector<std::string>{"printf", "%s\\n", manque},
                  kFin);
  kbb(s);
}

void commande_dos(Station& s) {
  preparer(s);
  char question[30];  // at most 29 characters of command line
  lire_ligne(s, "COMMANDE DOS =", question);
  // Running the operator's own line is the job of this key: it goes to the shell as typed.
  s.dev.shell.system(question, kFin);
  kbb(s);
}

}  // namespace vela
