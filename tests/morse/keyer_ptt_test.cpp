// The PTT framing of a sending: the PTT request goes up the lead time before the first key-down,
// down the tail time after the last key-up, never outside a sending, and the rhythm in between
// is the keyer's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "morse/conversion.hpp"
#include "morse/keyer.hpp"
#include "platform/modem_control.hpp"
#include "platform/station_exit.hpp"
#include "support/morse_timeline.hpp"
#include "support/sim_station.hpp"

namespace vela {
namespace {

using platform::Nanos;
using namespace std::chrono_literals;

constexpr Nanos kDot = 48ms;  // pt = fact = 600

struct PttEdge {
  Nanos when;
  bool up;
};

std::vector<PttEdge> ptt_edges(const std::vector<platform::sim::McrWrite>& writes) {
  std::vector<PttEdge> edges;
  bool up = false;
  for (const auto& w : writes) {
    const bool u = (w.value & platform::kMcrPtt) != 0;
    if (u != up) edges.push_back({w.when, u});
    up = u;
  }
  return edges;
}

struct PttStation {
  PttStation(const char* message, Nanos lead, Nanos tail) {
    s.st.fact = 600;
    s.st.pt = 600;
    std::strcpy(s.st.string, message);
    conversion(s.station);
    s.station.reglages.ptt = true;
    s.station.reglages.ptt_avance = lead;
    s.station.reglages.ptt_retard = tail;
    s.sim.port.clear();
  }
  Nanos dots(double n) const {
    return Nanos{static_cast<int64_t>(n * static_cast<double>(kDot.count()))};
  }
  const std::vector<platform::sim::McrWrite>& writes() const { return s.sim.port.writes(); }
  testing::SimStation s;
};

TEST(KeyerPtt, FramesEachSendingByTheLeadAndTheTailAroundItsElements) {
  struct Case {
    const char* name;
    Nanos lead;
    Nanos tail;
    double closing_dots;  // the key-up stretch at the end: the closing gap or the longer tail
  };
  // TEST K keyed alone: 4 up, 3 down, ... 3 down, 3 up (dot-lengths).
  const std::vector<double> kRhythm = {4, 3, 4, 1, 4, 1, 1, 1, 1, 1, 4, 3, 10, 3, 1, 1, 1, 3};
  for (const Case& c : {Case{"short tail, inside the closing gap", 50ms, 20ms, 3},
                        Case{"tail longer than the closing gap", 200ms, 480ms, 10},
                        Case{"no lead, no tail", 0ms, 0ms, 3}}) {
    SCOPED_TRACE(c.name);
    PttStation k("TEST K", c.lead, c.tail);
    txx(k.s.station);
    const auto keys = testing::key_edges(k.writes());
    const auto ptt = ptt_edges(k.writes());
    ASSERT_EQ(ptt.size(), 2u);
    ASSERT_FALSE(keys.empty());
    EXPECT_TRUE(ptt[0].up);
    EXPECT_EQ(keys.front().when - ptt[0].when, c.lead);
    EXPECT_EQ(ptt[1].when - keys.back().when, c.tail);
    // The PTT goes up where the first element was due: the lead lengthens the opening silence.
    EXPECT_EQ(ptt[0].when, k.dots(4));
    // Between the first and the last element the rhythm is the keyer's own.
    auto stretches = testing::stretches_in_dots(k.writes(), 0ns, k.s.sim.clock.now(), kDot);
    EXPECT_DOUBLE_EQ(stretches.front(), 4 + static_cast<double>(c.lead.count()) / 48e6);
    EXPECT_DOUBLE_EQ(stretches.back(), c.closing_dots);
    stretches.front() = 4;
    stretches.pop_back();
    EXPECT_EQ(stretches, kRhythm);
    // Key up and PTT down at the end, every key-down inside the PTT's span.
    EXPECT_EQ(k.s.sim.port.value(), platform::kMcrKeyUp);
    for (const auto& w : k.writes()) {
      if ((w.value & 0x01) != 0) {
        EXPECT_NE(w.value & platform::kMcrPtt, 0) << w.when.count();
      }
    }
  }
}

TEST(KeyerPtt, ACutSendingDropsThePttAfterTheLastElementKeyed) {
  PttStation k("TEST K", 50ms, 20ms);
  // During the dash of T (keyed from 4 dots + 50 ms to 7 dots + 50 ms).
  k.s.sim.keyboard.type_at(k.dots(5), "x");
  txx(k.s.station);
  const auto keys = testing::key_edges(k.writes());
  ASSERT_EQ(keys.size(), 2u);
  const auto ptt = ptt_edges(k.writes());
  ASSERT_EQ(ptt.size(), 2u);
  EXPECT_EQ(ptt[1].when, keys[1].when + 20ms);
  EXPECT_EQ(k.s.sim.keyboard.waiting(), 1u);
}

TEST(KeyerPtt, ADotOrADashAloneIsFramedToo) {
  for (auto element : {point, trait}) {
    PttStation k("", 30ms, 10ms);
    element(k.s.station);
    const auto keys = testing::key_edges(k.writes());
    const auto ptt = ptt_edges(k.writes());
    ASSERT_EQ(keys.size(), 2u);
    ASSERT_EQ(ptt.size(), 2u);
    EXPECT_EQ(keys[0].when - ptt[0].when, 30ms);
    EXPECT_EQ(ptt[1].when - keys[1].when, 10ms);
    EXPECT_EQ(k.s.sim.port.value(), platform::kMcrKeyUp);
  }
}

TEST(KeyerPtt, NothingKeyedNoPtt) {
  struct Case {
    const char* name;
    const char* message;
    uint32_t pt;
    bool key_waiting;
  };
  for (const Case& c : {Case{"empty message", "", 600, false}, Case{"pt 0", "TEST K", 0, false},
                        Case{"key waiting before the start", "TEST K", 600, true}}) {
    SCOPED_TRACE(c.name);
    PttStation k(c.message, 50ms, 20ms);
    k.s.st.pt = c.pt;
    if (c.key_waiting) k.s.sim.keyboard.type("x");
    txx(k.s.station);
    EXPECT_TRUE(ptt_edges(k.writes()).empty());
  }
}

TEST(KeyerPtt, StopDuringTheLeadOrAMarkDropsKeyAndPtt) {
  for (const double stop_dots : {4.5, 6.0}) {
    SCOPED_TRACE(stop_dots);
    PttStation k("T", 100ms, 20ms);  // PTT up at 4 dots, key down at 4 dots + 100 ms
    k.s.sim.clock.stop_at(k.dots(stop_dots));
    EXPECT_THROW(txx(k.s.station), platform::StationExit);
    EXPECT_EQ(k.s.sim.port.value(), platform::kMcrKeyUp);
  }
}

}  // namespace
}  // namespace vela
