// The live reading of pings: changes through the capture handler, bursts closed when the line
// has been quiet long enough, their text decoded into the panel, newest last.
#include "receiver/ping_reading.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "morse/morse_marks.hpp"
#include "receiver/capture.hpp"
#include "receiver/capture_buffer.hpp"
#include "support/receiver_fixture.hpp"

namespace vela {
namespace {

using namespace std::chrono_literals;
using platform::Nanos;
using testing::ReceiverStation;

// The changes of `text` keyed at `lpm` from `start`: on the line (each mark edge a change), or
// as the comparator gives a tone (a change at each zero crossing during the marks).
std::vector<Nanos> changes_of(const std::string& text, double lpm, Nanos start, bool tone) {
  const Nanos dot{static_cast<int64_t>(6.0e9 / lpm)};
  std::vector<Nanos> changes;
  for (const platform::Mark& m : morse_marks(text, dot)) {
    if (!tone) {
      changes.push_back(start + m.start);
      changes.push_back(start + m.end);
      continue;
    }
    for (Nanos t = m.start; t <= m.end; t += 500us) changes.push_back(start + t);  // 1000 Hz
  }
  return changes;
}

// Each change through the installed handler, as the receive line's thread would deliver it.
void deliver(ReceiverStation& s, const std::vector<Nanos>& changes) {
  for (Nanos t : changes) {
    s.sim.rx.vector()(platform::LineChange{true, platform::timer_count_at(t), t});
  }
}

std::vector<std::string> panel(Station& s) {
  std::lock_guard<std::mutex> hold(s.pings.verrou);
  std::vector<std::string> texts;
  for (const PingLu& p : s.pings.lignes) texts.push_back(p.texte);
  return texts;
}

TEST(PingReading, ABurstIsReadOnceTheLineHasBeenQuiet) {
  struct Case {
    const char* text;
    double lpm;
    bool tone;
  };
  for (const Case& c : {Case{"QQ1QQ QQ0QQ 26 26", 1000, false}, Case{"CQ F6ABC", 2000, false},
                        Case{"QQ1QQ QQ0QQ 26 26", 1000, true}, Case{"RRR 73", 4000, true}}) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.lpm) + (c.tone ? " tone" : ""));
    ReceiverStation s;
    razdelta(s.station);
    LecturePings lecture;
    const auto changes = changes_of(c.text, c.lpm, 2s, c.tone);
    deliver(s, changes);
    const Nanos last = changes.back();
    // Not yet: the line might go on.
    EXPECT_TRUE(lecture.suivre(s.station, last + kFinDeSalve - 1ms, {}).empty());
    const auto lues = lecture.suivre(s.station, last + kFinDeSalve, {7, 18, 0, 42});
    ASSERT_EQ(lues.size(), 1u);
    EXPECT_EQ(lues[0].lecture.text, c.text);
    EXPECT_NEAR(lues[0].lecture.lpm, c.lpm, 0.01 * c.lpm);
    EXPECT_EQ(panel(s.station), std::vector<std::string>{c.text});
    EXPECT_EQ(s.station.pings.lignes.back().utc.ti_hour, 18);
    // Read once only.
    EXPECT_TRUE(lecture.suivre(s.station, last + 1s, {}).empty());
  }
}

TEST(PingReading, BurstsInTurnClicksLeftOutPanelKeepsTheLastFive) {
  ReceiverStation s;
  razdelta(s.station);
  LecturePings lecture;
  // A click of three changes, then seven pings a second apart, read in one step.
  deliver(s, {1s, 1s + 1ms, 1s + 2ms});
  const char* texts[] = {"E5", "T5", "A5", "N5", "I5", "M5", "S5"};
  Nanos at = 2s;
  for (const char* t : texts) {
    deliver(s, changes_of(t, 1000, at, false));
    at += 1s;
  }
  const auto lues = lecture.suivre(s.station, at, {});
  ASSERT_EQ(lues.size(), 7u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(lues[i].lecture.text, texts[i]);
  EXPECT_EQ(panel(s.station), (std::vector<std::string>{"A5", "N5", "I5", "M5", "S5"}));
}

TEST(PingReading, ChangesOverwrittenBeforeTheyWereReadLoseOnlyTheirBurst) {
  ReceiverStation s;
  razdelta(s.station);
  LecturePings lecture;
  // A long tone overruns the ring of change times before the first step.
  std::vector<Nanos> flood;
  for (Nanos t = 1s; flood.size() < TempsDesChangements::kTaille + 100; t += 500us) {
    flood.push_back(t);
  }
  deliver(s, flood);
  const auto ping = changes_of("CQ", 1000, flood.back() + 1s, false);
  deliver(s, ping);
  const auto lues = lecture.suivre(s.station, ping.back() + 1s, {});
  ASSERT_FALSE(lues.empty());
  EXPECT_EQ(lues.back().lecture.text, "CQ");
}

TEST(PingReading, NothingIsStoredWhileCaptureIsNotArmed) {
  ReceiverStation s;
  razdelta(s.station);
  geler(s.station, Gel::Cause::touche);
  LecturePings lecture;
  deliver(s, changes_of("CQ", 1000, 1s, false));
  EXPECT_TRUE(lecture.suivre(s.station, 5s, {}).empty());
}

}  // namespace
}  // namespace vela
