// Where the station's help file and station database live on this machine: the operator's
// folder first, then the folder installed with the program.
#pragma once

#include <string>
#include <vector>

namespace vela {

// $VELA_DIR if set, else $HOME/.vela, else (no HOME) the current directory.
std::string dossier_station();
// The folders looked in, in order: $VELA_DIR, $HOME/.vela (the current directory without
// HOME), then share/vela beside the program (../share/vela from its folder) and the folder of
// the installation prefix.
std::vector<std::string> dossiers_cherches();
// The first of those folders that holds the file, or the place in the first folder when none
// does (so that the command run on it says the file is missing there).
std::string fichier_aide();     // VELA.HLP
std::string fichier_station();  // VELA.DTB
// "introuvable dans A, B, C" for a file held by none of the folders; empty when one holds it.
std::string absent(const char* nom);

}  // namespace vela
