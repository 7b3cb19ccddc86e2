// The three keys that hand the terminal over for one command: help, station database search,
// and the operator's own command line.
#pragma once

#include <string>
#include <vector>

#include "station/station.hpp"

namespace vela {

void aide(Station& s);             // key 'W'
void base_de_donnees(Station& s);  // key 'S'
void commande_dos(Station& s);     // key 'Y'

// The pager's program and arguments for a file: the words of $PAGER (null or blank: more).
std::vector<std::string> pager_argv(const char* pager, const std::string& fichier);
// The program and arguments of the database search for a search text.
std::vector<std::string> recherche_argv(const std::string& texte);

}  // namespace vela
