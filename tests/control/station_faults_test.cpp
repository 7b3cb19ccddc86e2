// Faults met by a running station: the serial adapter pulled out in the middle of a sending, and
// the keying line held to its windows over a long schedule of short periods.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <string>

#include "control/main_loop.hpp"
#include "morse/key_down_limit.hpp"
#include "platform/common/keying_watchdog.hpp"
#include "platform/linux/serial_modem_control.hpp"
#include "platform/sim/sim_devices.hpp"
#include "platform/station_exit.hpp"
#include "station/station.hpp"
#include "support/serial_fake_io.hpp"

namespace vela {
namespace {

using platform::Nanos;
using namespace std::chrono_literals;

// A station keying a serial device (through the ioctl double) behind the watchdog, as the
// program runs with --port.
struct SerialStation {
  SerialStation() {
    station_ptr = &station;
    io.lines = platform::linux_dev::kLineDtr | platform::linux_dev::kLineRts;  // after open()
  }
  platform::sim::SimDevices sim;
  testing::FakeSerialIo io;
  platform::linux_dev::SerialModemControl serial{io, "/dev/ttyUSB0"};
  Station* station_ptr = nullptr;
  platform::KeyingWatchdog watchdog{
      serial, [this] { return duree_max_cle_baissee(station_ptr->st.pt, station_ptr->st.fact); }};
  Station station{platform::Devices{sim.console, sim.keyboard, sim.input, watchdog, sim.rx,
                                    sim.speaker, sim.clock, sim.shell}};
  std::string message;
};

TEST(PulledAdapter, EndsTheRunWithASentenceNamingThePortAndTriesToDropTheLines) {
  for (const Nanos pulled : {5000ms, 5003ms, 5010ms, 5031ms}) {
    SCOPED_TRACE(pulled.count());
    SerialStation s;
    // The MS CQ over and over; then the adapter goes, at a moment that falls in a mark or a
    // silence depending on the case.
    s.sim.keyboard.type_at(3s, "M");
    size_t calls_before = 0;
    s.sim.clock.at(pulled, [&] {
      calls_before = s.io.calls.size();
      s.io.fail_sets_with = EIO;
      s.io.fail_clears_with = EIO;
    });
    s.sim.clock.stop_at(60s);

    const int status = run_station(s.station, &s.message);

    EXPECT_EQ(status, platform::kExitDeviceError);
    EXPECT_NE(s.message.find("/dev/ttyUSB0"), std::string::npos) << s.message;
    EXPECT_NE(s.message.find("débranché"), std::string::npos) << s.message;
    ASSERT_GT(calls_before, 2u) << "the sending had not begun";
    ASSERT_GT(s.io.calls.size(), calls_before);
    // After the failure the station only ever tried to drop lines, and last of all DTR.
    for (size_t i = calls_before + 1; i < s.io.calls.size(); ++i) {
      EXPECT_EQ(s.io.calls[i].op, 'C') << "call " << i;
    }
    EXPECT_EQ(s.io.calls.back().op, 'C');
    EXPECT_NE(s.io.calls.back().bits & platform::linux_dev::kLineDtr, 0);
    EXPECT_EQ(s.watchdog.trips(), 0u);
  }
}

// The keying line checked as it is written, without keeping the writes: every key-down must
// begin inside one of the station's own windows of a schedule of `period` from `start` on (the
// other station's windows alternate with them, give or take the overrun of a sending begun at
// the end of a window), and each own window must see some keying.
class WindowCheckingPort : public platform::ModemControl {
 public:
  static constexpr Nanos kOverrun = 300ms;

  WindowCheckingPort(platform::Clock& clock, Nanos start, Nanos period)
      : clock_(clock), start_(start), period_(period) {}
  void write_mcr(uint8_t value) override {
    const bool down = (value & 0x01) != 0;
    if (down && !down_) {
      const Nanos since = clock_.now() - start_;
      int64_t window = since < 0ns ? -1 : since / period_;
      // A sending begun at the very end of an own window runs to its end (the window is tested
      // between sendings): its last key-downs may fall just after the window.
      const Nanos into_window = since - window * period_;
      if (window >= 0 && window % 2 != 0 && into_window < kOverrun) {
        --window;
        longest_overrun_ = std::max(longest_overrun_, into_window);
      }
      if (window < 0 || window % 2 != 0) {
        ++outside_;
      } else if (static_cast<size_t>(window / 2) < key_downs_.size()) {
        ++key_downs_[static_cast<size_t>(window / 2)];
      }
    }
    down_ = down;
  }
  bool down() const { return down_; }
  uint32_t outside() const { return outside_; }
  Nanos longest_overrun() const { return longest_overrun_; }
  const std::array<uint32_t, 100>& key_downs() const { return key_downs_; }

 private:
  platform::Clock& clock_;
  Nanos start_;
  Nanos period_;
  bool down_ = false;
  uint32_t outside_ = 0;
  Nanos longest_overrun_{0};
  std::array<uint32_t, 100> key_downs_{};  // per own window
};

TEST(Soak, TenSecondPeriodsForHalfAnHourKeepTheWindowsAndTheMemoryFlat) {
  // The clock reads 09:59:30 at virtual 0; the schedule starts at 10:00:00 with 10-s periods.
  platform::sim::SimDevices sim(platform::TimeOfDay{59, 9, 0, 30});
  constexpr Nanos kStart = 30s;
  constexpr Nanos kPeriod = 10s;
  constexpr Nanos kRun = 30min;
  WindowCheckingPort port(sim.clock, kStart, kPeriod);
  Station station{platform::Devices{sim.console, sim.keyboard, sim.input, port, sim.rx, sim.speaker,
                                    sim.clock, sim.shell}};

  // After the start-up calibration: the schedule key, the 10-s period, the start time, and a
  // message for the prompt that follows (sent at the MS speed, back to back).
  sim.keyboard.type_at(3s, "I");
  sim.keyboard.type_at(3100ms, "6");
  const char* lines[] = {"10\r", "0\r", "0\r", "E\r"};
  for (size_t i = 0; i < std::size(lines); ++i) {
    sim.keyboard.type_at(3200ms + static_cast<int64_t>(i) * 100ms, lines[i]);
  }
  // Heap in use once the run has settled, and near its end.
  size_t heap_settled = 0, heap_late = 0;
  sim.clock.at(kStart + 5min, [&] { heap_settled = mallinfo2().uordblks; });
  sim.clock.at(kStart + kRun - 1min, [&] { heap_late = mallinfo2().uordblks; });
  sim.clock.stop_at(kStart + kRun);

  std::string message;
  ASSERT_EQ(run_station(station, &message), platform::kExitSimulationEnd) << message;

  EXPECT_EQ(port.outside(), 0u) << "key-downs outside the station's own windows";
  EXPECT_FALSE(port.down());
  RecordProperty("longest_overrun_ms", static_cast<int>(port.longest_overrun() / 1ms));
  const size_t own_windows = static_cast<size_t>(kRun / (2 * kPeriod));
  for (size_t w = 0; w < own_windows; ++w) {
    EXPECT_GT(port.key_downs()[w], 0u) << "own window " << w << " sent nothing";
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators do not report to mallinfo2";
#else
  // 24 minutes of steady running: what the heap holds must not grow with the sendings.
  EXPECT_LT(heap_late, heap_settled + 64 * 1024) << heap_settled << " -> " << heap_late;
#endif
}

}  // namespace
}  // namespace vela
