// A whole schedule run keyed on DTR with RTS as the PTT, through the port's line wiring: every
// sending framed by RTS as set, and RTS never up in the other station's periods.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "control/main_loop.hpp"
#include "platform/common/keying_lines.hpp"
#include "platform/sim/sim_devices.hpp"
#include "platform/station_exit.hpp"
#include "support/schedule_timeline.hpp"

namespace vela::testing {
namespace {

// The station's port goes through the wiring into a serial double that records the real lines.
struct WiredStation {
  explicit WiredStation(TimeOfDay start) : sim(start, platform::Date{1996, 5, 3}) {}
  platform::Devices devices() {
    platform::Devices d = sim.devices();
    return platform::Devices{d.console, d.keyboard, d.input, wired,
                             d.rx,      d.speaker,  d.clock, d.shell};
  }
  platform::sim::SimDevices sim;
  platform::sim::SimModemControl lines{sim.clock};
  platform::KeyingLines wired{lines, platform::PortLine::dtr, platform::PortLine::rts};
  Station station{devices()};
};

struct Span {
  Nanos from;
  Nanos to;
};

// The spans in which the line of bit `bit` was up.
std::vector<Span> spans(const std::vector<platform::sim::McrWrite>& writes, uint8_t bit) {
  std::vector<Span> r;
  bool up = false;
  for (const auto& w : writes) {
    const bool u = (w.value & bit) != 0;
    if (u && !up) r.push_back({w.when, w.when});
    if (!u && up) r.back().to = w.when;
    up = u;
  }
  return r;
}

TEST(PttSchedule, RtsFramesEverySendingAndStaysDownInTheReceivePeriods) {
  const TimeOfDay horloge = hms(9, 59, 30);
  WiredStation w(horloge);
  w.station.reglages.ptt = true;
  w.station.reglages.ptt_avance = 50ms;
  w.station.reglages.ptt_retard = 20ms;
  const auto t = [&](const TimeOfDay& h) { return instant(horloge, h); };
  // One-minute periods from 10:00:00, an MS message sent back to back in our own periods.
  w.sim.keyboard.type_at(3s, "I");
  w.sim.keyboard.type_at(3100ms, "1");
  Nanos at = 3200ms;
  for (const char* line : {"10\r", "0\r", "0\r", "VVV\r"}) {
    w.sim.keyboard.type_at(at, line);
    at += 100ms;
  }
  w.sim.clock.stop_at(t(hms(10, 4, 0)));
  std::string message;
  ASSERT_EQ(run_station(w.station, &message), platform::kExitSimulationEnd) << message;

  constexpr uint8_t kDtr = 0x01, kRts = 0x02;
  const auto keyed = spans(w.lines.writes(), kDtr);
  const auto ptt = spans(w.lines.writes(), kRts);
  ASSERT_GT(ptt.size(), 10u);
  // Each RTS span holds one sending: its first key-down 50 ms after RTS rose, its last key-up
  // 20 ms before RTS fell.
  size_t k = 0;
  for (const Span& p : ptt) {
    ASSERT_LT(k, keyed.size());
    EXPECT_EQ(keyed[k].from - p.from, 50ms) << p.from.count();
    while (k + 1 < keyed.size() && keyed[k + 1].from < p.to) ++k;
    EXPECT_EQ(p.to - keyed[k].to, 20ms) << p.from.count();
    ++k;
  }
  EXPECT_EQ(k, keyed.size()) << "a key-down outside every RTS span";
  // Our periods are 10:00-10:01 and 10:02-10:03: RTS never rises in 10:01-10:02 or 10:03-10:04,
  // although capture is armed there.
  for (const Span& p : ptt) {
    const bool ours = (p.from >= t(hms(10, 0, 0)) && p.to <= t(hms(10, 1, 0)) + 300ms) ||
                      (p.from >= t(hms(10, 2, 0)) && p.to <= t(hms(10, 3, 0)) + 300ms);
    EXPECT_TRUE(ours) << "RTS up at " << p.from.count() << " ns";
  }
}

}  // namespace
}  // namespace vela::testing
