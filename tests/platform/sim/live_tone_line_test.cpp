// Tests of the simulated tone line: the Morse timing of a burst, and the thread delivering the
// changes with their stamps while the line is armed.
#include "platform/sim/live_tone_line.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "support/audio_devices.hpp"

namespace vela::platform::sim {
namespace {

using namespace std::chrono_literals;

struct ElementCase {
  const char* text;
  // Key-down spans in dots: {start, length}.
  std::vector<std::pair<int, int>> spans;
};

class BurstTiming : public ::testing::TestWithParam<ElementCase> {};

// At 1 kHz a dot of 6 ms holds 12 changes 0.5 ms apart; elements start where the gaps put them.
TEST_P(BurstTiming, ToneFillsEachElementAtItsPlace) {
  ToneBurstScript script;
  script.text = GetParam().text;
  const std::vector<Nanos> got = burst_changes(script);
  std::vector<Nanos> expected;
  for (auto [start, length] : GetParam().spans) {
    for (int k = 0; k < 12 * length; ++k) expected.push_back(start * 6ms + k * 500us);
  }
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BurstTiming,
    ::testing::Values(ElementCase{"E", {{0, 1}}}, ElementCase{"A", {{0, 1}, {2, 3}}},
                      ElementCase{"ET", {{0, 1}, {4, 3}}},     // letter gap: 3 dots
                      ElementCase{"E E", {{0, 1}, {8, 1}}},    // word gap: 7 dots
                      ElementCase{"e%t", {{0, 1}, {4, 3}}}));  // no code: left out

// A tone whose half-period is not a whole number of nanoseconds keeps its pitch over a dash
// (each change is rounded on its own, never by accumulation), with an even count of changes.
TEST(BurstTiming, OddToneKeepsItsPitch) {
  ToneBurstScript script;
  script.text = "T";
  script.tone_hz = 700;
  const std::vector<Nanos> got = burst_changes(script);
  ASSERT_EQ(got.size() % 2, 0u);
  const double half = 1e9 / 1400.0;
  for (size_t k = 0; k < got.size(); ++k) {
    ASSERT_NEAR(static_cast<double>(got[k].count()), static_cast<double>(k) * half, 0.5);
  }
}

// On the real clock the thread raises the bursts again and again; armed, they reach the vector
// with the stamps of their times.
TEST(LiveToneLine, DeliversBurstsWhileArmed) {
  testing::SteadyClock clock;
  ToneBurstScript script;
  script.text = "EE";
  script.first_burst = 5ms;
  script.burst_every = 60ms;
  std::mutex m;
  std::condition_variable cv;
  std::vector<LineChange> got;
  {
    LiveToneLine line(clock, script);
    line.set_vector([&](const LineChange& c) {
      std::lock_guard lock(m);
      got.push_back(c);
      cv.notify_all();
    });
    line.set_interrupt_enable(0x08);
    line.set_irq_masked(false);
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return got.size() >= 96; }));
  }
  // Whole bursts after the first delivered one: compare each burst with the script.
  const std::vector<Nanos> burst = burst_changes(script);
  size_t first = 0;
  while (first < got.size() && got[first].when - got[0].when < 30ms) ++first;
  ASSERT_GE(got.size() - first, burst.size());
  for (size_t i = 0; i < burst.size(); ++i) {
    const LineChange& c = got[first + i];
    EXPECT_EQ(c.when - got[first].when, burst[i]) << i;
    EXPECT_EQ(c.count, timer_count_at(c.when));
    EXPECT_TRUE(c.dsr_changed);
  }
}

}  // namespace
}  // namespace vela::platform::sim
