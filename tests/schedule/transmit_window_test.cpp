// Runs of the station through virtual time with the schedule active: when it sends, how the
// window rolls on (top of the hour, midnight, a start far back), and the capture around it.
#include "schedule/transmit_window.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/station_exit.hpp"
#include "support/schedule_timeline.hpp"

namespace vela::testing {
namespace {

// The end of a sending may pass the window's end by the sending in progress and the sampling.
constexpr Nanos kMarge = 300ms;

struct FenetreVue {
  TimeOfDay a;  // time of day of the look
  const char* dep;
  const char* fff;
};

struct CasFenetre {
  const char* nom;
  TimeOfDay horloge;  // time of day when the dialogs are entered
  char choix;
  TimeOfDay depart;
  TimeOfDay fin_du_releve;
  std::vector<std::pair<TimeOfDay, TimeOfDay>> emissions;  // own windows, in order
  std::vector<FenetreVue> vues;
  Nanos retard_max = kMarge;  // how late the first sending may begin (catching up)
};

const std::vector<CasFenetre>& cas_fenetres() {
  static const std::vector<CasFenetre> cas = {
      {"une minute, deux fenetres",
       hms(9, 59, 30),
       '1',
       hms(10, 0, 0),
       hms(10, 3, 30),
       {{hms(10, 0, 0), hms(10, 1, 0)}, {hms(10, 2, 0), hms(10, 3, 0)}},
       {{hms(10, 0, 30), "10:00:00", "10:01:00"},
        {hms(10, 1, 0), "10:00:00", "10:01:00"},
        {hms(10, 1, 1), "10:02:00", "10:03:00"}}},
      {"cinq minutes par le haut de l'heure",
       hms(10, 49, 30),
       '4',
       hms(10, 0, 0),
       hms(11, 5, 30),
       {{hms(10, 50, 0), hms(10, 55, 0)}, {hms(11, 0, 0), hms(11, 5, 0)}},
       {{hms(10, 49, 40), "10:50:00", "10:55:00"}, {hms(10, 57, 0), "11:00:00", "11:05:00"}}},
      {"une minute de 10:01 par 11:00",
       hms(10, 58, 30),
       '1',
       hms(10, 1, 0),
       hms(11, 2, 30),
       {{hms(10, 59, 0), hms(11, 0, 0)}, {hms(11, 1, 0), hms(11, 2, 0)}},
       {{hms(11, 0, 30), "11:01:00", "11:02:00"}}},
      {"trente secondes, les secondes passent aux minutes",
       hms(10, 0, 30),
       '5',
       hms(10, 0, 45),
       hms(10, 2, 30),
       {{hms(10, 0, 45), hms(10, 1, 15)}, {hms(10, 1, 45), hms(10, 2, 15)}},
       {{hms(10, 1, 30), "10:01:45", "10:02:15"}}},
      {"minuit: heure 24 pendant la derniere heure, 0 ensuite",
       hms(23, 57, 30),
       '1',
       hms(23, 50, 0),
       hms(0, 1, 30),
       {{hms(23, 58, 0), hms(23, 59, 0)}, {hms(0, 0, 0), hms(0, 1, 0)}},
       {{hms(23, 59, 30), "24:00:00", "24:01:00"}, {hms(0, 0, 30), "00:00:00", "00:01:00"}}},
      {"depart apres minuit saisi a 23:50: attente jusqu'a 00:10",
       hms(23, 50, 0),
       '1',
       hms(0, 10, 0),
       hms(0, 11, 30),
       {{hms(0, 10, 0), hms(0, 11, 0)}},
       {{hms(23, 55, 0), "24:10:00", "24:11:00"}}},
      {"meme depart saisi a 22:50: ramene sur la grille a 22:50",
       hms(22, 50, 0),
       '1',
       hms(0, 10, 0),
       hms(22, 51, 30),
       {{hms(22, 50, 0), hms(22, 51, 0)}},
       {{hms(22, 50, 30), "22:50:00", "22:51:00"}},
       3s},
      {"fenetre a cheval sur minuit: arret a minuit",
       hms(23, 58, 30),
       '3',
       hms(23, 58, 45),
       hms(0, 6, 30),
       {{hms(23, 58, 45), hms(0, 0, 0)}, {hms(0, 3, 45), hms(0, 6, 15)}},
       {{hms(23, 59, 0), "23:58:45", "24:01:15"},
        {hms(0, 0, 30), "23:58:45", "00:01:15"},
        {hms(0, 2, 0), "00:03:45", "00:06:15"}}},
      {"fin a minuit calculee une heure avant: l'heure 24 reste 24",
       hms(22, 59, 55),
       '6',
       hms(23, 59, 50),
       hms(0, 0, 5),
       {{hms(23, 59, 50), hms(0, 0, 0)}},
       {{hms(23, 0, 0), "23:59:50", "24:00:00"}}},
  };
  return cas;
}

// Enters the schedule at the case's time, then runs the station (start-up, one key at the
// menu, then its transmit cycle) until the end of the record.
struct Deroulement {
  // `preparer` schedules what the run should meet (receive-line changes...).
  explicit Deroulement(const CasFenetre& c,
                       const std::function<void(SimStation&)>& preparer = nullptr)
      : s(c.horloge) {
    programmer(s, c.choix, c.depart);
    message_ms(s);
    releve = std::make_unique<Releve>(s);
    if (preparer) preparer(s);
    s.sim.keyboard.type_at(s.sim.clock.now() + 10ms, " ");
    status = s.run_for(instant(c.horloge, c.fin_du_releve) - s.sim.clock.now());
  }
  SimStation s;
  std::unique_ptr<Releve> releve;
  int status = -1;
};

std::string nom(const Intervalle& i, const TimeOfDay& origine) {
  const auto ms = [&](Nanos n) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(n + depuis_minuit(origine)).count());
  };
  // Appended piece by piece: "[" + std::string trips a false -Wrestrict of GCC 12 at -O3.
  std::string texte = "[";
  texte += ms(i.debut);
  texte += " ms, ";
  texte += ms(i.fin);
  texte += " ms] after midnight";
  return texte;
}

TEST(FenetreEmission, SendsOnlyInItsOwnPeriodsAndRollsOn) {
  for (const auto& c : cas_fenetres()) {
    SCOPED_TRACE(c.nom);
    Deroulement d(c);
    ASSERT_EQ(d.status, platform::kExitSimulationEnd) << d.s.exit_message;
    const auto t = [&](const TimeOfDay& h) { return instant(c.horloge, h); };

    const auto emis = d.releve->emission();
    std::string vus;
    for (const auto& i : emis) vus += nom(i, c.horloge) + " ";
    ASSERT_EQ(emis.size(), c.emissions.size()) << vus;
    for (size_t i = 0; i < emis.size(); ++i) {
      SCOPED_TRACE("own window " + texte(c.emissions[i].first) + "-" +
                   texte(c.emissions[i].second) + ", sending seen " + nom(emis[i], c.horloge));
      const Nanos debut = t(c.emissions[i].first);
      const Nanos fin = t(c.emissions[i].second);
      EXPECT_GE(emis[i].debut, debut);
      EXPECT_LE(emis[i].debut, debut + (i == 0 ? c.retard_max : kMarge));
      EXPECT_GE(emis[i].fin, fin);
      EXPECT_LE(emis[i].fin, fin + kMarge);
    }

    for (const auto& v : c.vues) {
      // Half a second into the named second, after the tests of that second.
      const auto& e = d.releve->a(t(v.a) + 500ms);
      EXPECT_EQ(texte(e.dep), v.dep) << "at " << texte(v.a);
      EXPECT_EQ(texte(e.fff), v.fff) << "at " << texte(v.a);
    }
  }
}

TEST(FenetreEmission, KeyingLineKeyedOnlyInsideOwnWindows) {
  for (const auto& c : cas_fenetres()) {
    SCOPED_TRACE(c.nom);
    Deroulement d(c);
    ASSERT_EQ(d.status, platform::kExitSimulationEnd) << d.s.exit_message;
    const auto t = [&](const TimeOfDay& h) { return instant(c.horloge, h); };

    const auto marques = manipulation(d.s);
    std::vector<int> par_fenetre(c.emissions.size(), 0);
    for (const auto& m : marques) {
      bool dans_une = false;
      for (size_t i = 0; i < c.emissions.size(); ++i) {
        // A sending begun inside the window is finished even when the end passes meanwhile:
        // its last marks may fall just after the end.
        if (m.debut >= t(c.emissions[i].first) && m.debut < t(c.emissions[i].second) + kMarge &&
            m.fin <= t(c.emissions[i].second) + kMarge) {
          dans_une = true;
          ++par_fenetre[i];
        }
      }
      EXPECT_TRUE(dans_une) << "key down outside the own windows: " << nom(m, c.horloge);
    }
    for (size_t i = 0; i < par_fenetre.size(); ++i) {
      EXPECT_GT(par_fenetre[i], 0) << "nothing keyed in " << texte(c.emissions[i].first);
    }
  }
}

// Start 08:00:00 every five minutes, entered at 10:42:00.
const CasFenetre kRattrapage{"rattrapage",
                             hms(10, 42, 0),
                             '4',
                             hms(8, 0, 0),
                             hms(10, 51, 0),
                             {{hms(10, 42, 0), hms(10, 45, 0)}, {hms(10, 50, 0), hms(10, 51, 0)}},
                             {},
                             3s};

TEST(FenetreEmission, EachTestMovesTheWindowByTwoPeriods) {
  SimStation s(kRattrapage.horloge);
  programmer(s, kRattrapage.choix, kRattrapage.depart);
  std::vector<std::string> vues;
  for (int k = 0; k < 17; ++k) {
    testfin(s.station);
    vues.push_back(texte(s.st.dep) + "-" + texte(s.st.fff) + (s.st.dpdt ? " dedans" : ""));
  }
  std::vector<std::string> attendu;
  for (int k = 1; k <= 16; ++k) {
    const int debut = 8 * 60 + 10 * k;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:00-%02d:%02d:00", debut / 60, debut % 60,
                  (debut + 5) / 60, (debut + 5) % 60);
    attendu.emplace_back(buf);
  }
  // The sixteenth test reaches the current own period; the next finds the station inside.
  attendu.push_back("10:40:00-10:45:00 dedans");
  EXPECT_EQ(vues, attendu);
}

TEST(FenetreEmission, CatchingUpDoesNotDelayTheOwnPeriod) {
  // Run through time, the catching up is over before the station would notice: it sends at
  // once until 10:45:00, and its next window is on the grid of the typed start.
  Deroulement d(kRattrapage);
  ASSERT_EQ(d.status, platform::kExitSimulationEnd) << d.s.exit_message;
  const auto t = [&](const TimeOfDay& h) { return instant(kRattrapage.horloge, h); };
  const auto emis = d.releve->emission();
  ASSERT_EQ(emis.size(), 2u);
  EXPECT_LE(emis[0].debut, kRattrapage.retard_max) << "the station sends at once";
  EXPECT_GE(emis[0].fin, t(hms(10, 45, 0)));
  EXPECT_LE(emis[0].fin, t(hms(10, 45, 0)) + kMarge);
  EXPECT_GE(emis[1].debut, t(hms(10, 50, 0)));
  EXPECT_LE(emis[1].debut, t(hms(10, 50, 0)) + kMarge);
}

TEST(FenetreEmission, CaptureFrozenDuringEachOwnWindowAndArmedAfter) {
  const CasFenetre& c = cas_fenetres()[0];
  Deroulement d(c);
  ASSERT_EQ(d.status, platform::kExitSimulationEnd) << d.s.exit_message;
  const auto t = [&](const TimeOfDay& h) { return instant(c.horloge, h); };

  for (const auto& [debut, fin] : c.emissions) {
    SCOPED_TRACE(texte(debut));
    for (Nanos x = t(debut) + 500ms; x < t(fin); x += 10s) {
      const auto& e = d.releve->a(x);
      EXPECT_EQ(e.enregistre, 1);
      EXPECT_FALSE(e.capture_armee);
    }
    const auto& apres = d.releve->a(t(fin) + 500ms);
    EXPECT_EQ(apres.enregistre, 0);
    EXPECT_TRUE(apres.capture_armee);
  }
  // Before the first window, capture is armed as the menu left it.
  const auto& avant = d.releve->a(t(c.emissions[0].first) - 1s);
  EXPECT_EQ(avant.enregistre, 0);
  EXPECT_TRUE(avant.capture_armee);
}

TEST(FenetreEmission, FrozenBufferKeepsTheLastReceivePeriodUntilTheWindowEnds) {
  const CasFenetre& c = cas_fenetres()[0];
  const auto t = [&](const TimeOfDay& h) { return instant(c.horloge, h); };
  Deroulement d(c, [&](SimStation& s) {
    // Three changes in the other station's period, two while the station sends, one after.
    for (const auto& h : {hms(9, 59, 50), hms(9, 59, 51), hms(9, 59, 52), hms(10, 0, 20),
                          hms(10, 0, 21), hms(10, 1, 20)}) {
      s.sim.rx.change_at(t(h) + 250ms);
    }
  });
  ASSERT_EQ(d.status, platform::kExitSimulationEnd) << d.s.exit_message;

  struct Compte {
    TimeOfDay a;
    uint16_t delta_ecr;
  };
  const Compte comptes[] = {
      {hms(9, 59, 55), 3},                      // recorded while waiting for the window
      {hms(10, 0, 30), 3},                      // frozen: kept, nothing added while sending
      {hms(10, 0, 59), 3}, {hms(10, 1, 0), 0},  // the window is over: cleared and armed again
      {hms(10, 1, 30), 1},
  };
  for (const auto& k : comptes) {
    EXPECT_EQ(d.releve->a(t(k.a) + 500ms).delta_ecr, k.delta_ecr) << "at " << texte(k.a);
  }
}

TEST(FenetreEmission, DateLineRedrawnWhenTheWindowOpensNotAtEveryTest) {
  const CasFenetre& c = cas_fenetres()[0];
  const auto t = [&](const TimeOfDay& h) { return instant(c.horloge, h); };
  // A mark on the date line, in the start-time field that only a full redraw of the line
  // overwrites; read back a little later.
  struct Marque {
    TimeOfDay pose;
    TimeOfDay lue;
    bool reste;
  };
  const Marque marques[] = {
      {hms(10, 0, 20), hms(10, 0, 59), true},  // inside the window: no redraw
      {hms(10, 1, 30), hms(10, 2, 0), false},  // the next window opens: redraw
      {hms(10, 2, 10), hms(10, 2, 59), true},
  };

  SimStation s(c.horloge);
  programmer(s, c.choix, c.depart);
  message_ms(s);
  std::vector<uint8_t> lu(std::size(marques), 0);
  for (size_t i = 0; i < std::size(marques); ++i) {
    s.sim.clock.at(t(marques[i].pose), [&s] {
      s.sim.console.window(1, 1, 80, 25);
      s.sim.console.gotoxy(52, 4);
      s.sim.console.write("#");
    });
    s.sim.clock.at(t(marques[i].lue) + 500ms, [&s, &lu, i] { lu[i] = s.sim.console.at(52, 4).ch; });
  }
  s.sim.keyboard.type_at(s.sim.clock.now() + 10ms, " ");
  ASSERT_EQ(s.run_for(t(hms(10, 3, 0)) - s.sim.clock.now()), platform::kExitSimulationEnd);

  for (size_t i = 0; i < std::size(marques); ++i) {
    SCOPED_TRACE(texte(marques[i].pose));
    if (marques[i].reste) {
      EXPECT_EQ(lu[i], '#');
    } else {
      EXPECT_NE(lu[i], '#');
    }
  }
}

}  // namespace
}  // namespace vela::testing
