// STUB: placeholder until its layer is built.
#include "station/files.hpp"

namespace vela {
std::string dossier_station() { return {}; }
std::string fichier_aide() { return {}; }
std::string fichier_station() { return {}; }
}  // namespace vela
