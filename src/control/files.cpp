// Where the help file and the station database live: one directory, from the environment,
// holding VELA.HLP and VELA.DTB.
#include "control/files.hpp"

#include <cstdlib>
#include <filesystem>

namespace vela {

namespace {

// An unset variable and an empty one mean the same: no directory given.
const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

std::string dans_dossier(const char* nom) {
  return (std::filesystem::path(dossier_station()) / nom).string();
}

}  // namespace

std::string dossier_station() {
  if (const char* dir = variable("VELA_DIR")) return dir;
  if (const char* home = variable("HOME")) return (std::filesystem::path(home) / ".vela").string();
  return ".";
}

std::string fichier_aide() {
  return dans_dossier("VELA.HLP");
}
std::string fichier_station() {
  return dans_dossier("VELA.DTB");
}

}  // namespace vela
