// The keyer's rhythm on the keying line, the key test between characters, pt 0, and the
// absolute deadlines that keep a long message free of drift.
#include "morse/keyer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "morse/conversion.hpp"
#include "platform/modem_control.hpp"
#include "platform/station_exit.hpp"
#include "support/morse_timeline.hpp"
#include "support/sim_station.hpp"

namespace vela {
namespace {

using platform::Nanos;
using namespace std::chrono_literals;

constexpr Nanos kDot = 48ms;  // pt = fact: the normal-speed dot

// A station at normal speed with fact 600, its element string built from `message`.
struct KeyerStation {
  explicit KeyerStation(const char* message, uint32_t fact = 600, uint32_t pt = 600) {
    s.st.fact = fact;
    s.st.pt = pt;
    std::strcpy(s.st.string, message);
    conversion(s.station);
    s.sim.port.clear();
  }
  Nanos at_dots(double dots) const {
    return Nanos{static_cast<int64_t>(dots * static_cast<double>(kDot.count()))};
  }
  // Sends the element string and returns its stretches in dot-lengths.
  std::vector<double> send() {
    const Nanos start = s.sim.clock.now();
    txx(s.station);
    return testing::stretches_in_dots(s.sim.port.writes(), start, s.sim.clock.now(), kDot);
  }
  testing::SimStation s;
};

struct RhythmCase {
  const char* message;
  std::vector<double> stretches;  // key up, key down, ... in dot-lengths
};

class KeyerRhythm : public ::testing::TestWithParam<RhythmCase> {};

TEST_P(KeyerRhythm, KeysTheElementStringInDotLengths) {
  KeyerStation k(GetParam().message);
  EXPECT_EQ(k.send(), GetParam().stretches);
  EXPECT_EQ(k.s.sim.port.value(), platform::kMcrKeyUp);
}

INSTANTIATE_TEST_SUITE_P(Messages, KeyerRhythm,
                         ::testing::Values(RhythmCase{"E", {4, 1, 3}},
                                           RhythmCase{"A", {4, 1, 1, 3, 3}}, RhythmCase{"", {3}},
                                           // Between words: 10 dot-lengths; between characters: 4.
                                           RhythmCase{"TEST K",
                                                      {4, 3, 4, 1, 4, 1, 1, 1, 1, 1, 4, 3, 10, 3, 1,
                                                       1, 1, 3, 3}}));

TEST(Keyer, ElementsCalledAloneLastWholeIterationsFromTheirOwnStart) {
  // fact 601 and pt 75 make one dot 5 990 016.6 ns, so each length is rounded down once.
  struct Case {
    const char* name;
    void (*element)(Station&);
    std::vector<uint8_t> values;
    uint64_t last_write;  // iterations from the start to the last write
    uint64_t length;      // iterations from the start to the return
  };
  const Case cases[] = {
      {"blanc", blanc, {platform::kMcrKeyUp}, 0, 75},
      {"point", point, {platform::kMcrKeyDown, platform::kMcrKeyUp, platform::kMcrKeyUp}, 75, 75},
      {"trait", trait, {platform::kMcrKeyDown, platform::kMcrKeyUp, platform::kMcrKeyUp}, 225, 225},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SimStation s;
    s.st.fact = 601;
    s.st.pt = 75;
    s.sim.clock.wait_until(5ms);  // a start that is not 0
    c.element(s.station);
    const auto& writes = s.sim.port.writes();
    std::vector<uint8_t> values;
    for (const auto& w : writes) values.push_back(w.value);
    EXPECT_EQ(values, c.values);
    const auto after = [](uint64_t iterations) {
      return 5ms + Nanos{static_cast<int64_t>(iterations * 48'000'000 / 601)};
    };
    EXPECT_EQ(writes.front().when, 5ms);
    EXPECT_EQ(writes.back().when, after(c.last_write));
    EXPECT_EQ(s.sim.clock.now(), after(c.length));
  }
}

TEST(Keyer, PtZeroNeverKeysTheLineAndTakesNoTime) {
  KeyerStation k("TEST K", 600, 0);
  txx(k.s.station);
  // Each of the 9 dots and dashes still ends with its two key-up writes; nothing else.
  EXPECT_EQ(k.s.sim.port.writes().size(), 2u * 9u);
  for (const auto& w : k.s.sim.port.writes()) EXPECT_EQ(w.value, platform::kMcrKeyUp);
  EXPECT_EQ(k.s.sim.clock.now(), Nanos{0});

  k.s.sim.port.clear();
  blanc(k.s.station);
  EXPECT_TRUE(k.s.sim.port.writes().empty());
  point(k.s.station);
  trait(k.s.station);
  EXPECT_EQ(k.s.sim.port.writes().size(), 4u);
  EXPECT_TRUE(testing::key_edges(k.s.sim.port.writes()).empty());
}

TEST(Keyer, KeyAlreadyWaitingSendsOnlyTheClosingGapAndLeavesTheKey) {
  KeyerStation k("TEST K");
  k.s.sim.keyboard.type("x");
  EXPECT_EQ(k.send(), (std::vector<double>{3}));
  EXPECT_EQ(k.s.sim.keyboard.waiting(), 1u);
}

TEST(Keyer, KeyArrivingDuringSendingCutsAfterTheCharacterInProgress) {
  struct Case {
    const char* name;
    double key_at;  // in dot-lengths from the start
    std::vector<double> stretches;
  };
  // Element string of TEST K: ' ' 0-3, '2' 3-7, ' ' 7-10, '1' 10-12, ' ' 12-15, ...
  const Case cases[] = {
      {"during the dash of T", 5.5, {4, 3, 3}},
      {"during the silence before the dot of E", 10.5, {4, 3, 4, 1, 3}},
      // A gap in progress is finished too, then the cut adds its own 3 dot-lengths.
      {"during the gap after T", 8, {4, 3, 6}},
      {"during the closing gap", 48.5, {4, 3, 4, 1, 4, 1, 1, 1, 1, 1, 4, 3, 10, 3, 1, 1, 1, 3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyerStation k("TEST K");
    k.s.sim.keyboard.type_at(k.at_dots(c.key_at), "x");
    EXPECT_EQ(k.send(), c.stretches);
    EXPECT_EQ(k.s.sim.keyboard.waiting(), 1u);
  }
}

TEST(Keyer, StopDuringADashLeavesTheKeyUp) {
  KeyerStation k("T");
  k.s.sim.clock.stop_at(k.at_dots(5));  // in the middle of the dash (4 to 7)
  EXPECT_THROW(txx(k.s.station), platform::StationExit);
  EXPECT_EQ(k.s.sim.port.value(), platform::kMcrKeyUp);
  EXPECT_EQ(testing::key_edges(k.s.sim.port.writes()).back().when, k.at_dots(5));
}

TEST(Keyer, EveryEdgeOfALongMessageLandsOnTheIdealSchedule) {
  // MS speed with a factor that does not divide 48 ms: each dot is 5 990 016.64 ns, so any
  // per-element rounding would drift by a nanosecond or more per element.
  constexpr uint32_t kFact = 601;
  constexpr uint32_t kPt = kFact / 8;
  std::string message;
  while (message.size() < 99) message += "CQ DE QQ0QQ $ ";
  message.resize(99);
  KeyerStation k(message.c_str(), kFact, kPt);
  const Nanos start = 7ms;
  k.s.sim.clock.wait_until(start);

  txx(k.s.station);

  // The ideal schedule, walked from the element string in keyer iterations.
  std::vector<uint64_t> edge_iterations;
  uint64_t it = 0;
  for (const char* p = k.s.st.strang; *p != '\0'; ++p) {
    it += kPt;
    if (*p == ' ') {
      it += 2 * kPt;
      continue;
    }
    edge_iterations.push_back(it);
    it += (*p == '1' ? 1 : 3) * uint64_t{kPt};
    edge_iterations.push_back(it);
  }
  const auto ideal = [&](uint64_t iterations) {
    return start + Nanos{static_cast<int64_t>(iterations * 48'000'000 / kFact)};
  };
  const auto edges = testing::key_edges(k.s.sim.port.writes());
  ASSERT_EQ(edges.size(), edge_iterations.size());
  for (size_t i = 0; i < edges.size(); ++i) {
    ASSERT_EQ(edges[i].when, ideal(edge_iterations[i])) << "edge " << i;
  }
  EXPECT_EQ(k.s.sim.clock.now(), ideal(it));
  // The fixture does show the fault it guards against: adding rounded dots would end elsewhere.
  const Nanos rounded_dot{kPt * 48'000'000 / kFact};
  EXPECT_NE(start + rounded_dot * static_cast<int64_t>(it / kPt), ideal(it));
}

// A clock that returns late once, from the first wait whose deadline reaches `stall_from`, as a
// machine that stops the process for a while.
class StallingClock : public platform::Clock {
 public:
  StallingClock(platform::sim::VirtualClock& inner, Nanos stall_from, Nanos stall)
      : inner_(inner), stall_from_(stall_from), stall_(stall) {}
  Nanos now() override { return inner_.now(); }
  void wait_until(Nanos deadline) override {
    if (!stalled_ && deadline >= stall_from_) {
      stalled_ = true;
      deadline += stall_;
    }
    inner_.wait_until(deadline);
  }
  void sleep(uint16_t seconds) override { inner_.sleep(seconds); }
  platform::TimeOfDay gettime() override { return inner_.gettime(); }
  platform::Date getdate() override { return inner_.getdate(); }
  uint8_t read_rtc_seconds() override { return inner_.read_rtc_seconds(); }

 private:
  platform::sim::VirtualClock& inner_;
  Nanos stall_from_, stall_;
  bool stalled_ = false;
};

TEST(Keyer, AfterAStallTheRestOfTheSendingKeepsItsRhythm) {
  KeyerStation k("TEST");
  StallingClock clock(k.s.sim.clock, k.at_dots(7), k.at_dots(20));  // the end of the first dash
  auto& sim = k.s.sim;
  Station station{platform::Devices{sim.console, sim.keyboard, sim.input, sim.port, sim.rx,
                                    sim.speaker, clock, sim.shell}};
  station.st.fact = 600;
  station.st.pt = 600;
  std::strcpy(station.st.strang, k.s.st.strang);

  txx(station);

  // The dash is held through the stall; every later element keeps its length.
  EXPECT_EQ(testing::stretches_in_dots(sim.port.writes(), Nanos{0}, sim.clock.now(), kDot),
            (std::vector<double>{4, 23, 4, 1, 4, 1, 1, 1, 1, 1, 4, 3, 3}));
  EXPECT_EQ(sim.port.value(), platform::kMcrKeyUp);
}

}  // namespace
}  // namespace vela
