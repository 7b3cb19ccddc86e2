// The XDG data folder of the station.
#include "app/data_folder.hpp"

#include <cstdlib>
#include <filesystem>

namespace vela::app {

std::string data_folder() {
  namespace fs = std::filesystem;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An XDG variable that is empty or relative is ignored, as the XDG rules ask.
  if (xdg != nullptr && xdg[0] == '/') return (fs::path(xdg) / "vela").string();
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return (fs::path(home) / ".local" / "share" / "vela").string();
  }
  return {};
}

}  // namespace vela::app
