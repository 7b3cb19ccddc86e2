// Where the help file and the station database are looked for: the environment's folders,
// then the data folder installed with the program.
#include "control/files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/environment.hpp"

namespace vela {
namespace {

using testing::Variable;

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
    EXPECT_EQ(dossiers_cherches().front(), c.dossier);
  }
}

// The operator's folders come first, each file found where it is; a file held by none of the
// folders is named with every place looked in.
TEST(StationFiles, LookupGoesThroughTheFoldersInOrder) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("vela-files-" + std::to_string(::getpid()));
  fs::create_directories(base / "dir");
  fs::create_directories(base / "home" / ".vela");
  std::ofstream(base / "home" / ".vela" / "VELA.HLP") << "aide\n";
  std::ofstream(base / "dir" / "VELA.DTB") << "F1ABC JN18AA\n";
  Variable dir("VELA_DIR", (base / "dir").c_str());
  Variable home("HOME", (base / "home").c_str());

  const auto dossiers = dossiers_cherches();
  ASSERT_GE(dossiers.size(), 3u);
  EXPECT_EQ(dossiers[0], (base / "dir").string());
  EXPECT_EQ(dossiers[1], (base / "home" / ".vela").string());
  EXPECT_EQ(fichier_station(), (base / "dir" / "VELA.DTB").string());
  EXPECT_EQ(fichier_aide(), (base / "home" / ".vela" / "VELA.HLP").string());
  EXPECT_EQ(absent("VELA.DTB"), "");

  fs::remove(base / "dir" / "VELA.DTB");
  EXPECT_EQ(fichier_station(), (base / "dir" / "VELA.DTB").string());  // missing: the first place
  const std::string phrase = absent("VELA.DTB");
  const std::string attendu = "VELA.DTB introuvable dans " + (base / "dir").string() + ", " +
                              (base / "home" / ".vela").string();
  EXPECT_EQ(phrase.rfind(attendu, 0), 0u) << phrase;
  fs::remove_all(base);
}

}  // namespace
}  // namespace vela
