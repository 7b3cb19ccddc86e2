// The keys that hand the terminal over: the command each runs (program and arguments, or the
// operator's line, in UTF-8), the refusal of over-long entries, and the capture left stopped,
// not frozen.
#include "control/shell_escapes.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/files.hpp"
#include "control/menu.hpp"
#include "support/environment.hpp"
#include "support/station_keys.hpp"

namespace vela {
namespace {

using testing::secondes;
using testing::SimStation;
using testing::taper_a;

using Argv = std::vector<std::string>;

// A station folder of the test's own, holding a station database, named by VELA_DIR while the
// object lives.
class BaseDeDonnees {
 public:
  BaseDeDonnees()
      : dossier_(std::filesystem::temp_directory_path() /
                 ("vela-base-" + std::to_string(::getpid()))),
        variable_("VELA_DIR", dossier_.c_str()) {
    std::filesystem::create_directories(dossier_);
    std::ofstream(dossier_ / "VELA.DTB") << "F1ABC JN18AA\n";
  }
  ~BaseDeDonnees() { std::filesystem::remove_all(dossier_); }
  const std::filesystem::path& dossier() const { return dossier_; }

 private:
  std::filesystem::path dossier_;
  testing::Variable variable_;
};

// The key now, the typed line at 1 s, the closing key and two more at 2 s: the closing key
// ends the wait, the two others are discarded.
void lancer(SimStation& s, char touche, const std::string& ligne) {
  s.sim.keyboard.press(touche);
  taper_a(s, 1, ligne + "\r");
  taper_a(s, 2, "xyz");
  menu(s.station);
}

TEST(DatabaseSearch, TypedTextIsOneFixedStringArgumentTakenWholeInUtf8) {
  struct Cas {
    const char* tape;  // as typed: code page 437 keys
    const char* cherche;
  };
  const Cas cas[] = {
      {"", ""},
      {"DL1ABC JO62QM", "DL1ABC JO62QM"},  // past the old nine characters, blank kept
      {"x; rm -rf ~", "x; rm -rf ~"},      // shell text is only searched for
      {"-e $(id)", "-e $(id)"},            // neither an option nor a substitution
      {"Orl\x82"
       "ans",
       "Orl\xc3\xa9"
       "ans"},  // accents reach grep as UTF-8
  };
  const BaseDeDonnees base;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.tape);
    SimStation s;
    lancer(s, 'S', c.tape);
    ASSERT_EQ(s.sim.shell.calls().size(), 1u);
    const auto& appel = s.sim.shell.calls()[0];
    EXPECT_FALSE(appel.through_shell);
    EXPECT_EQ(appel.argv, (Argv{"grep", "-F", "--", c.cherche, fichier_station()}));
    EXPECT_EQ(appel.argv, recherche_argv(c.cherche));
  }
}

TEST(DosCommand, OperatorLineGoesToTheShellWholeInUtf8) {
  const std::string longue = "ls /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  struct Cas {
    std::string tape;
    std::string ligne;
  };
  const Cas cas[] = {
      {"", ""},
      {"ls -l | wc -l", "ls -l | wc -l"},
      {longue, longue},
      {"echo \x82>/tmp/e.txt", "echo \xc3\xa9>/tmp/e.txt"},
      {std::string(platform::LineInput::kMaxLine, 'x'),
       std::string(platform::LineInput::kMaxLine, 'x')},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.tape);
    SimStation s;
    lancer(s, 'y', c.tape);
    ASSERT_EQ(s.sim.shell.calls().size(), 1u);
    EXPECT_TRUE(s.sim.shell.calls()[0].through_shell);
    EXPECT_EQ(s.sim.shell.calls()[0].line, c.ligne);
  }
}

TEST(ShellEscapes, LineTypedPastItsLimitIsRefusedNeverRunCut) {
  // One key past the longest line: nothing runs, a sentence says why, and the closing key
  // still ends the escape with the keys after it discarded.
  const std::string trop_long = "rm -r /tmp/a/" + std::string(platform::LineInput::kMaxLine, 'b');
  struct Cas {
    char touche;
    const char* phrase;
  };
  for (const Cas& c : {Cas{'Y', "Ligne trop longue"}, Cas{'S', "Texte trop long"}}) {
    SCOPED_TRACE(std::string(1, c.touche));
    SimStation s;
    bool dit = false;  // the sentence is on the screen while the closing key is awaited
    s.sim.clock.at(secondes(1.5), [&] {
      for (int ligne = 1; ligne <= platform::kScreenHeight; ++ligne) {
        dit = dit || s.sim.console.row_text(ligne).find(c.phrase) != std::string::npos;
      }
    });
    lancer(s, c.touche, trop_long);
    EXPECT_TRUE(s.sim.shell.calls().empty());
    EXPECT_TRUE(dit);
    EXPECT_EQ(s.sim.keyboard.waiting(), 0u);
  }
}

TEST(Help, PagerShowsTheHelpFileWithoutAShell) {
  SimStation s;
  s.sim.keyboard.press('W');
  taper_a(s, 2, "xyz");
  menu(s.station);
  ASSERT_EQ(s.sim.shell.calls().size(), 1u);
  EXPECT_FALSE(s.sim.shell.calls()[0].through_shell);
  EXPECT_EQ(s.sim.shell.calls()[0].argv[0], pager_argv(std::getenv("PAGER"), "")[0]);
  EXPECT_EQ(s.sim.shell.calls()[0].argv.back(), fichier_aide());
}

TEST(Help, PagerFromTheEnvironmentIsAnArgumentVector) {
  struct Cas {
    const char* pager;
    Argv argv;
  };
  for (const Cas& c :
       {Cas{nullptr, {"more", "f"}}, Cas{"", {"more", "f"}}, Cas{" \t", {"more", "f"}},
        Cas{"less", {"less", "f"}}, Cas{"less  -R", {"less", "-R", "f"}},
        Cas{"most; rm -rf ~", {"most;", "rm", "-rf", "~", "f"}}}) {
    EXPECT_EQ(pager_argv(c.pager, "f"), c.argv) << (c.pager ? c.pager : "(unset)");
  }
}

TEST(ShellEscapes, StopCaptureWithoutFreezingAndDiscardTheKeysAfterTheClosingKey) {
  const BaseDeDonnees base;
  for (char touche : {'S', 'W', 'Y'}) {
    SCOPED_TRACE(std::string(1, touche));
    SimStation s;
    s.st.dpdt = 1;
    s.st.pt = 1000;
    lancer(s, touche, "abc");
    EXPECT_FALSE(s.sim.rx.armed());
    EXPECT_EQ(s.st.enregistre, 0);
    EXPECT_EQ(s.sim.port.value() & 0x01, 0);
    EXPECT_EQ(s.sim.keyboard.waiting(), 0u);
    EXPECT_EQ(s.st.dpdt, 1);  // settings untouched
    EXPECT_EQ(s.st.pt, 1000u);
  }
}

TEST(ShellEscapes, PromptReadsOnlyWhatIsTypedAfterIt) {
  const BaseDeDonnees base;
  SimStation s;
  s.sim.keyboard.type("Sold\r");  // typed before the prompt was shown
  taper_a(s, 1, "new\r");
  taper_a(s, 2, "k");
  menu(s.station);
  ASSERT_EQ(s.sim.shell.calls().size(), 1u);
  EXPECT_EQ(s.sim.shell.calls()[0].argv[3], "new");
}

// With no database in any folder, grep does not run: the hand-over shows where it was looked
// for.
TEST(DatabaseSearch, MissingDatabaseNamesThePlacesLookedIn) {
  const BaseDeDonnees base;
  std::filesystem::remove(base.dossier() / "VELA.DTB");
  const testing::Variable home("HOME", base.dossier().c_str());
  SimStation s;
  lancer(s, 'S', "F1ABC");
  ASSERT_EQ(s.sim.shell.calls().size(), 1u);
  const Argv& argv = s.sim.shell.calls()[0].argv;
  ASSERT_EQ(argv.size(), 3u);
  EXPECT_EQ(argv[0], "printf");
  EXPECT_EQ(argv[2].rfind("VELA.DTB introuvable dans " + base.dossier().string(), 0), 0u)
      << argv[2];
}

}  // namespace
}  // namespace vela
