// The real clock: waits never return before their deadline, the calibration reads keep their
// grid, UTC is UTC whatever the zone, and a stop request ends a wait with the signal's exit status.
#include "platform/linux/linux_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/linux/stop_request.hpp"
#include "platform/station_exit.hpp"

namespace vela::platform::linux_dev {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Clears a stop request made by the test, however the test ends.
struct StopRequestGuard {
  ~StopRequestGuard() { clear_stop_request(); }
};

TEST(LinuxClock, WaitUntilNeverReturnsBeforeTheDeadline) {
  LinuxClock clock;
  // Past, inside the spin margin, just past it, several element lengths, more than one sleep
  // slice.
  const std::vector<Nanos> offsets = {microseconds{-500}, microseconds{0},    microseconds{30},
                                      microseconds{300},  microseconds{1000}, milliseconds{6},
                                      milliseconds{18},   milliseconds{230}};
  for (int round = 0; round < 3; ++round) {
    for (Nanos offset : offsets) {
      const Nanos deadline = clock.now() + offset;
      clock.wait_until(deadline);
      EXPECT_GE(clock.now(), deadline) << "offset " << offset.count() << " ns";
    }
  }
}

TEST(LinuxClock, ChainOfElementDeadlinesFromOneStartIsMetInOrder) {
  // Deadlines counted from one start, as a sending makes them, close enough together that the
  // margin learnt from one wake matters for the next.
  LinuxClock clock;
  const Nanos start = clock.now();
  for (int k = 1; k <= 50; ++k) {
    const Nanos deadline = start + k * microseconds{1500};
    clock.wait_until(deadline);
    ASSERT_GE(clock.now(), deadline) << "element " << k;
  }
}

// The monotonic time of the next step of the system clock's seconds is where the system clock
// shows the step: waited for, it finds the system clock just past a multiple of the step (a
// time off the steps would land anywhere within one), and never more than a step ahead.
TEST(LinuxClock, NextWallStepFallsWhereTheSystemClockReachesTheStep) {
  LinuxClock clock;
  for (const Nanos step : {milliseconds{20}, milliseconds{40}, milliseconds{250}}) {
    for (int round = 0; round < 4; ++round) {
      const Nanos now = clock.now();
      const Nanos at = clock.next_wall_step(step);
      EXPECT_GT(at, now);
      EXPECT_LE(at - now, step + milliseconds{1});
      clock.wait_until(at);
      timespec wall{};
      ::clock_gettime(CLOCK_REALTIME, &wall);
      // Just past the step; a loaded machine may wake a few milliseconds late.
      EXPECT_LT(Nanos{wall.tv_nsec % step.count()}, step / 2)
          << "step " << step.count() << " ns, round " << round;
    }
  }
}

TEST(LinuxClock, CalibrationReadsFollowAFixedGridAnchoredAtTheFirstRead) {
  LinuxClock clock;
  const Nanos before = clock.now();
  for (int k = 1; k <= 40; ++k) {
    const uint8_t seconds = clock.read_rtc_seconds();
    const Nanos returned = clock.now();
    // Read k cannot come back before k slots after the first read began.
    ASSERT_GE(returned, before + k * kRtcReadCost) << "read " << k;
    // It reports the local time's seconds at that moment (the seconds may turn in between).
    const uint8_t after = clock.gettime().ti_sec;
    EXPECT_TRUE(seconds == after || (seconds + 1) % 60 == after)
        << int(seconds) << " " << int(after);
  }
  // After the caller went away for a while, a read is a full slot again, not an instant
  // catch-up of the slots it missed.
  std::this_thread::sleep_for(milliseconds{150});
  const Nanos resumed = clock.now();
  clock.read_rtc_seconds();
  EXPECT_GE(clock.now(), resumed + kRtcReadCost);
}

TEST(LinuxClock, TimeOfDayAndDateAreLocalAndInRange) {
  LinuxClock clock;
  const TimeOfDay t = clock.gettime();
  EXPECT_LT(t.ti_hour, 24);
  EXPECT_LT(t.ti_min, 60);
  EXPECT_LT(t.ti_sec, 60);
  EXPECT_LT(t.ti_hund, 100);
  const Date d = clock.getdate();
  EXPECT_GE(d.da_year, 2020);
  EXPECT_GE(d.da_mon, 1);
  EXPECT_LE(d.da_mon, 12);
  EXPECT_GE(d.da_day, 1);
  EXPECT_LE(d.da_day, 31);
  // The hundredths move: two readings 30 ms apart differ.
  std::this_thread::sleep_for(milliseconds{30});
  const TimeOfDay later = clock.gettime();
  EXPECT_NE(std::tuple(t.ti_sec, t.ti_hund), std::tuple(later.ti_sec, later.ti_hund));
}

TEST(LinuxClock, UtcClockIgnoresTheTimeZone) {
  // A zone 9 h 30 east of UTC, written out so that no zone database is needed; the half hour
  // tells the minutes apart too.
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", "XST-9:30", 1);
  tzset();
  const auto minutes = [](const TimeOfDay& t) { return t.ti_hour * 60 + t.ti_min; };
  LinuxClock utc(true);
  LinuxClock local(false);
  const time_t now = time(nullptr);
  tm parts{};
  gmtime_r(&now, &parts);
  const int want = parts.tm_hour * 60 + parts.tm_min;
  const int got_utc = minutes(utc.gettime());
  const int got_local = minutes(local.gettime());
  const Date d = utc.getdate();
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // Read within a minute of each other (a roll-over between two reads moves by one).
  EXPECT_LE((got_utc - want + 1440) % 1440, 1);
  EXPECT_LE((got_local - got_utc - 570 + 1440) % 1440, 1);
  EXPECT_EQ(d.da_mon, parts.tm_mon + 1);
}

TEST(LinuxClock, StopRequestEndsAWaitLongBeforeItsDeadline) {
  StopRequestGuard guard;
  LinuxClock clock;
  const Nanos deadline = clock.now() + std::chrono::seconds{20};
  // Requested from another thread, as a signal delivered to another thread would be: the
  // waiting thread's sleep is not interrupted and must notice it by itself.
  std::thread stopper([] {
    std::this_thread::sleep_for(milliseconds{50});
    request_stop(SIGTERM);
  });
  bool stopped = false;
  try {
    clock.wait_until(deadline);
  } catch (const StationExit& e) {
    stopped = true;
    EXPECT_EQ(e.status, 143);
    EXPECT_FALSE(e.message.empty());
  }
  stopper.join();
  EXPECT_TRUE(stopped);
  EXPECT_LT(clock.now(), deadline);
}

TEST(LinuxClock, EveryWaitHonoursAStopAlreadyRequested) {
  StopRequestGuard guard;
  LinuxClock clock;
  request_stop(SIGHUP);
  struct Case {
    const char* name;
    std::function<void()> wait;
  };
  const std::vector<Case> cases = {
      {"deadline already past", [&] { clock.wait_until(clock.now() - milliseconds{1}); }},
      {"short deadline", [&] { clock.wait_until(clock.now() + microseconds{100}); }},
      {"sleep", [&] { clock.sleep(5); }},
      {"calibration read", [&] { clock.read_rtc_seconds(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.wait();
      ADD_FAILURE() << "no StationExit";
    } catch (const StationExit& e) {
      EXPECT_EQ(e.status, 129);
    }
  }
}

}  // namespace
}  // namespace vela::platform::linux_dev
