// Where the help file and the station database are looked for, from the environment.
#include "control/files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vela {
namespace {

// Sets or unsets one environment variable for the life of the object, then puts it back.
class Variable {
 public:
  Variable(const char* nom, const char* valeur) : nom_(nom) {
    if (const char* avant = std::getenv(nom)) avant_ = avant;
    if (valeur != nullptr) {
      setenv(nom, valeur, 1);
    } else {
      unsetenv(nom);
    }
  }
  ~Variable() {
    if (avant_) {
      setenv(nom_, avant_->c_str(), 1);
    } else {
      unsetenv(nom_);
    }
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  const char* nom_;
  std::optional<std::string> avant_;
};

TEST(StationFiles, DirectoryFromTheEnvironment) {
  struct Cas {
    const char* vela_dir;
    const char* home;
    const char* dossier;
  };
  const Cas cas[] = {
      {"/srv/radio", "/home/op", "/srv/radio"},
      {nullptr, "/home/op", "/home/op/.vela"},
      {"", "/home/op", "/home/op/.vela"},  // an empty variable counts as unset
      {nullptr, nullptr, "."},
      {nullptr, "", "."},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.vela_dir ? c.vela_dir : "(unset)") + " " +
                 (c.home ? c.home : "(unset)"));
    Variable dir("VELA_DIR", c.vela_dir);
    Variable home("HOME", c.home);
    EXPECT_EQ(dossier_station(), c.dossier);
    EXPECT_EQ(fichier_aide(), std::string(c.dossier) + "/VELA.HLP");
    EXPECT_EQ(fichier_station(), std::string(c.dossier) + "/VELA.DTB");
  }
}

}  // namespace
}  // namespace vela
