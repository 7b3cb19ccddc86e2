// The schedule set up through the command keys of a running station: 'I' asks period, start
// and message; 'P' later changes the period, which applies from the next roll-over.
#include <gtest/gtest.h>

#include <string>

#include "platform/station_exit.hpp"
#include "support/schedule_timeline.hpp"

namespace vela::testing {
namespace {

constexpr Nanos kMarge = 300ms;

TEST(ToucheHoraire, StartKeyThenPeriodKeyChangesThePeriodFromTheNextRollOver) {
  const TimeOfDay horloge = hms(9, 59, 30);
  SimStation s(horloge);
  const auto t = [&](const TimeOfDay& h) { return instant(horloge, h); };
  Releve releve(s);

  // The start-up calibration takes a second or two; the keys come after it, each after the
  // prompt that reads it.
  s.sim.keyboard.type_at(3s, "I");
  s.sim.keyboard.type_at(3100ms, "1");
  taper_lignes(s, 3200ms, {"10", "0", "0", "E"});
  // In the other station's period: any key brings the menu, then 'P' and the new period.
  s.sim.keyboard.type_at(t(hms(10, 1, 30)), " ");
  s.sim.keyboard.type_at(t(hms(10, 1, 31)), "P");
  s.sim.keyboard.type_at(t(hms(10, 1, 32)), "2");

  ASSERT_EQ(s.run_for(t(hms(10, 7, 30))), platform::kExitSimulationEnd) << s.exit_message;
  EXPECT_STREQ(s.st.string, "E");
  EXPECT_EQ(s.st.e, '2');

  // The window current when 'P' is pressed keeps its end; the two-minute period starts with
  // the roll-over after it.
  const std::pair<TimeOfDay, TimeOfDay> attendu[] = {
      {hms(10, 0, 0), hms(10, 1, 0)},
      {hms(10, 2, 0), hms(10, 3, 0)},
      {hms(10, 5, 0), hms(10, 7, 0)},
  };
  const auto emis = releve.emission();
  ASSERT_EQ(emis.size(), std::size(attendu));
  for (size_t i = 0; i < emis.size(); ++i) {
    SCOPED_TRACE(texte(attendu[i].first));
    EXPECT_GE(emis[i].debut, t(attendu[i].first));
    EXPECT_LE(emis[i].debut, t(attendu[i].first) + kMarge);
    EXPECT_GE(emis[i].fin, t(attendu[i].second));
    EXPECT_LE(emis[i].fin, t(attendu[i].second) + kMarge);
  }

  // Keyed at the MS speed, in those windows only.
  for (const auto& m : manipulation(s)) {
    bool dedans = false;
    for (const auto& [debut, fin] : attendu) {
      dedans = dedans || (m.debut >= t(debut) && m.fin <= t(fin) + kMarge);
    }
    EXPECT_TRUE(dedans) << "key down at " << m.debut.count() << " ns";
  }
  EXPECT_FALSE(manipulation(s).empty());
}

}  // namespace
}  // namespace vela::testing
