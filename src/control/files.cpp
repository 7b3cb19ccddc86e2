// Where the help file and the station database live: the folders named by the environment, then
// the data folder installed with the program.
#include "control/files.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vela {

namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one mean the same: no directory given.
const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

// share/vela beside the running program, wherever it was installed or built: bin/vela finds
// share/vela of its prefix, and build/vela the source tree's share/vela.
std::string a_cote_du_programme() {
  std::error_code error;
  const fs::path programme = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (programme.parent_path().parent_path() / "share" / "vela").string();
}

std::string trouver(const char* nom) {
  for (const std::string& dossier : dossiers_cherches()) {
    std::error_code error;
    const fs::path chemin = fs::path(dossier) / nom;
    if (fs::exists(chemin, error)) return chemin.string();
  }
  return (fs::path(dossier_station()) / nom).string();
}

}  // namespace

std::string dossier_station() {
  if (const char* dir = variable("VELA_DIR")) return dir;
  if (const char* home = variable("HOME")) return (fs::path(home) / ".vela").string();
  return ".";
}

std::vector<std::string> dossiers_cherches() {
  std::vector<std::string> dossiers;
  const auto ajouter = [&dossiers](std::string dossier) {
    if (dossier.empty()) return;
    for (const std::string& d : dossiers) {
      if (d == dossier) return;
    }
    dossiers.push_back(std::move(dossier));
  };
  if (const char* dir = variable("VELA_DIR")) ajouter(dir);
  const char* home = variable("HOME");
  ajouter(home != nullptr ? (fs::path(home) / ".vela").string() : ".");
  ajouter(a_cote_du_programme());
  ajouter(VELA_DATADIR);
  return dossiers;
}

std::string fichier_aide() {
  return trouver("VELA.HLP");
}
std::string fichier_station() {
  return trouver("VELA.DTB");
}

std::string absent(const char* nom) {
  std::string lieux;
  for (const std::string& dossier : dossiers_cherches()) {
    std::error_code error;
    if (fs::exists(fs::path(dossier) / nom, error)) return {};
    lieux += (lieux.empty() ? "" : ", ") + dossier;
  }
  return std::string(nom) + " introuvable dans " + lieux;
}

}  // namespace vela
