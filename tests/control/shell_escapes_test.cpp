// The keys that hand the terminal over: the command each runs (program and arguments, or the
// operator's line), the cut of over-long entries, and the capture left stopped, not frozen.
#include "control/shell_escapes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/files.hpp"
#include "control/menu.hpp"
#include "support/station_keys.hpp"

namespace vela {
namespace {

using testing::SimStation;
using testing::taper_a;

using Argv = std::vector<std::string>;

// The key now, the typed line at 1 s, the closing key and two more at 2 s: the closing key
// ends the wait, the two others are discarded.
void lancer(SimStation& s, char touche, const std::string& ligne) {
  s.sim.keyboard.press(touche);
  taper_a(s, 1, ligne + "\r");
  taper_a(s, 2, "xyz");
  menu(s.station);
}

TEST(DatabaseSearch, TypedTextIsOneFixedStringArgumentCutToNine) {
  struct Cas {
    const char* tape;
    const char* cherche;
  };
  const Cas cas[] = {
      {"", ""},
      {"F6ABC/JN1", "F6ABC/JN1"},      // nine characters: kept whole
      {"DL1ABC JO62QM", "DL1ABC JO"},  // cut to nine, the blank kept
      {"x; rm -rf ~", "x; rm -rf"},    // shell text is only searched for
      {"-e $(id)", "-e $(id)"},        // neither an option nor a substitution
  };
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

TEST(DosCommand, OperatorLineGoesToTheShellAsTypedCutTo29) {
  struct Cas {
    const char* tape;
    const char* ligne;
  };
  const Cas cas[] = {
      {"", ""},
      {"ls -l | wc -l", "ls -l | wc -l"},
      {"echo 0123456789012345678901234567890", "echo 012345678901234567890123"},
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

TEST(Help, PagerShowsTheHelpFileWithoutAShell) {
  SimStation s;
  s.sim.keyboard.press('W');
  taper_a(s, 2, "xyz");
  menu(s.station);
  ASSERT_EQ(s.sim.shell.calls().size(), 1u);
  EXPECT_FALSE(s.sim.shell.calls()[0].through_shell);
  EXPECT_EQ(s.sim.shell.calls()[0].argv, (Argv{"more", fichier_aide()}));
}

TEST(ShellEscapes, StopCaptureWithoutFreezingAndDiscardTheKeysAfterTheClosingKey) {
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
  SimStation s;
  s.sim.keyboard.type("Sold\r");  // typed before the prompt was shown
  taper_a(s, 1, "new\r");
  taper_a(s, 2, "k");
  menu(s.station);
  ASSERT_EQ(s.sim.shell.calls().size(), 1u);
  EXPECT_EQ(s.sim.shell.calls()[0].argv[3], "new");
}

}  // namespace
}  // namespace vela
