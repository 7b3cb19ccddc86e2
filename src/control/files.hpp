// Where the station's help file and station database live on this machine.
#pragma once

#include <string>

namespace vela {

// $VELA_DIR if set, else $HOME/.vela, else (no HOME) the current directory.
std::string dossier_station();
std::string fichier_aide();     // the help file
std::string fichier_station();  // the station database

}  // namespace vela
