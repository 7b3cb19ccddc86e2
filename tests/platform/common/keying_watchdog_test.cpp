// The keying watchdog: a stalled keyer's key-down is cut by the watchdog's own thread, a
// resumed sending cannot key the rest of its mark, and the bound follows the speed.
#include "platform/common/keying_watchdog.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "morse/key_down_limit.hpp"
#include "morse/keyer.hpp"
#include "morse/speed.hpp"
#include "platform/sim/sim_devices.hpp"
#include "platform/station_exit.hpp"
#include "station/station.hpp"

namespace vela {
namespace {

using platform::Nanos;
using namespace std::chrono_literals;

// The serial line under the watchdog: records the values it is given, from any thread, and can
// be made to fail like a device that was pulled out, at once or after a number of writes.
class RecordingLine : public platform::ModemControl {
 public:
  void write_mcr(uint8_t value) override {
    std::lock_guard lock(mutex_);
    if (values_.size() >= good_writes_) {
      throw platform::StationExit{platform::kExitDeviceError, "port débranché"};
    }
    values_.push_back(value);
  }
  std::vector<uint8_t> values() const {
    std::lock_guard lock(mutex_);
    return values_;
  }
  bool key_down() const {
    std::lock_guard lock(mutex_);
    return !values_.empty() && (values_.back() & 0x01) != 0;
  }
  void fail_after(size_t writes) {
    std::lock_guard lock(mutex_);
    good_writes_ = writes;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<uint8_t> values_;
  size_t good_writes_ = SIZE_MAX;
};

// Polls until `done` holds or a generous bound passes (the machine may be loaded); returns
// whether it held.
template <typename Pred>
bool eventually(Pred done) {
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A clock whose waits never return until the test lets them: the keyer stalls inside a mark.
class StallingClock : public platform::Clock {
 public:
  Nanos now() override { return Nanos{0}; }
  void wait_until(Nanos) override {
    std::unique_lock lock(mutex_);
    stalled_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }
  void sleep(uint16_t) override {}
  platform::TimeOfDay gettime() override { return {}; }
  platform::Date getdate() override { return {}; }
  uint8_t read_rtc_seconds() override { return 0; }

  bool stalled() {
    std::lock_guard lock(mutex_);
    return stalled_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stalled_ = false;
  bool released_ = false;
};

TEST(KeyingWatchdog, CutsTheDashOfAStalledKeyerAndKeepsTheRestOfTheMarkUp) {
  platform::sim::SimDevices sim;
  StallingClock clock;
  RecordingLine line;
  platform::KeyingWatchdog watchdog(line, [] { return Nanos{50ms}; });
  Station s(platform::Devices{sim.console, sim.keyboard, sim.input, watchdog, sim.rx, sim.speaker,
                              clock, sim.shell});
  s.st.fact = 600;
  s.st.pt = 600;

  std::thread keyer([&] { trait(s); });
  ASSERT_TRUE(eventually([&] { return clock.stalled(); }));
  // The keyer is stuck in its wait with the key down; only the watchdog can put it up.
  ASSERT_TRUE(eventually([&] { return watchdog.trips() == 1 && !line.key_down(); }));
  EXPECT_NE(watchdog.report().find("0,05 s"), std::string::npos) << watchdog.report();

  clock.release();
  keyer.join();
  const std::vector<uint8_t> expected{platform::kMcrKeyDown, platform::kMcrKeyUp,
                                      platform::kMcrKeyUp, platform::kMcrKeyUp};
  EXPECT_EQ(line.values(), expected);
  EXPECT_EQ(watchdog.trips(), 1u);
}

TEST(KeyingWatchdog, AfterACutKeyDownWritesStayUpUntilTheStationWritesKeyUp) {
  RecordingLine line;
  std::atomic<int> asked{0};
  // The first key-down gets a short bound; the later ones never reach theirs.
  platform::KeyingWatchdog watchdog(line, [&] { return asked++ == 0 ? Nanos{20ms} : Nanos{1h}; });

  watchdog.write_mcr(platform::kMcrKeyDown);
  ASSERT_TRUE(eventually([&] { return watchdog.trips() == 1; }));
  watchdog.write_mcr(platform::kMcrKeyDown);  // the resumed mark
  watchdog.write_mcr(0x0B);                   // DTR with RTS: RTS passes, DTR does not
  watchdog.write_mcr(platform::kMcrKeyUp);    // the mark's end
  watchdog.write_mcr(platform::kMcrKeyDown);  // the next element keys again

  const std::vector<uint8_t> expected{platform::kMcrKeyDown, platform::kMcrKeyUp,
                                      platform::kMcrKeyUp,   0x0A,
                                      platform::kMcrKeyUp,   platform::kMcrKeyDown};
  EXPECT_EQ(line.values(), expected);
  EXPECT_EQ(asked.load(), 2);
  EXPECT_EQ(watchdog.trips(), 1u);
}

TEST(KeyingWatchdog, RepeatedKeyDownWritesDoNotPostponeTheCut) {
  RecordingLine line;
  platform::KeyingWatchdog watchdog(line, [] { return Nanos{100ms}; });
  // A keyer that keeps rewriting key down (as a busy-wait loop does) is still one key-down.
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (watchdog.trips() == 0 && std::chrono::steady_clock::now() < give_up) {
    watchdog.write_mcr(platform::kMcrKeyDown);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(watchdog.trips(), 1u);
  EXPECT_FALSE(line.key_down());
}

TEST(KeyingWatchdog, AKeyDownReleasedInTimeIsNotCut) {
  RecordingLine line;
  platform::KeyingWatchdog watchdog(line, [] { return Nanos{1s}; });
  const auto start = std::chrono::steady_clock::now();
  watchdog.write_mcr(platform::kMcrKeyDown);
  watchdog.write_mcr(platform::kMcrKeyUp);
  if (std::chrono::steady_clock::now() - start > 500ms) GTEST_SKIP() << "machine too loaded";
  // Past the deadline the key-down would have had: nothing may be written behind our back.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(watchdog.trips(), 0u);
  EXPECT_EQ(watchdog.report(), "");
  EXPECT_EQ(line.values(), (std::vector<uint8_t>{platform::kMcrKeyDown, platform::kMcrKeyUp}));
}

TEST(KeyingWatchdog, APortThatFailsAtTheCutIsReportedNotThrown) {
  RecordingLine line;
  platform::KeyingWatchdog watchdog(line, [] { return Nanos{20ms}; });
  // The port is pulled out just after the key-down reached it, before the cut however loaded
  // the machine.
  line.fail_after(1);
  watchdog.write_mcr(platform::kMcrKeyDown);
  ASSERT_TRUE(eventually([&] { return watchdog.trips() == 1; }));
  EXPECT_NE(watchdog.report().find("port débranché"), std::string::npos) << watchdog.report();
  // The station's own writes still see the failure.
  EXPECT_THROW(watchdog.write_mcr(platform::kMcrKeyUp), platform::StationExit);
}

struct BoundCase {
  uint32_t pt;
  uint32_t fact;
  Nanos bound;
};

class KeyDownBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(KeyDownBound, IsTheLongestDashPlusTheMargin) {
  EXPECT_EQ(duree_max_cle_baissee(GetParam().pt, GetParam().fact), GetParam().bound);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, KeyDownBound,
    ::testing::Values(BoundCase{600, 600, 3 * 48ms + kKeyDownMargin},  // normal speed
                      BoundCase{75, 600, 3 * 6ms + kKeyDownMargin},    // MS speed
                      BoundCase{12500, 600, 3 * 1s + kKeyDownMargin},  // the slowest '-' allows
                      // A pt no key can set is held to the slowest dot.
                      BoundCase{4'000'000'000u, 600, 3 * kLongestDot + kKeyDownMargin},
                      BoundCase{0, 600, kKeyDownMargin}));

}  // namespace
}  // namespace vela
