// The ping-reading thread: asleep while the line is quiet, woken by the first change of a burst,
// it puts the burst's text in the panel once the burst has ended by the station's clock.
#include "app/ping_reader.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "morse/morse_marks.hpp"
#include "receiver/capture.hpp"
#include "receiver/ping_reading.hpp"
#include "support/receiver_fixture.hpp"

namespace vela::app {
namespace {

using namespace std::chrono_literals;
using platform::Nanos;

// A clock the test sets from its own thread while the reader reads it from another.
class SetClock : public platform::Clock {
 public:
  Nanos now() override { return Nanos{ns_.load()}; }
  void set(Nanos t) { ns_.store(t.count()); }
  void wait_until(Nanos) override {}
  void sleep(uint16_t) override {}
  platform::TimeOfDay gettime() override { return {}; }
  platform::Date getdate() override { return {}; }
  uint8_t read_rtc_seconds() override { return 0; }

 private:
  std::atomic<int64_t> ns_{0};
};

void deliver_text(testing::ReceiverStation& s, const std::string& text, Nanos start) {
  for (const platform::Mark& m : morse_marks(text, 6ms)) {
    for (Nanos t : {start + m.start, start + m.end}) {
      s.sim.rx.vector()(platform::LineChange{true, platform::timer_count_at(t), t});
    }
  }
}

// The panel's texts once `count` lines are there, or what is there after five seconds.
std::vector<std::string> panel_when(Station& s, size_t count) {
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> hold(s.pings.verrou);
      if (s.pings.lignes.size() >= count) break;
    }
    std::this_thread::sleep_for(10ms);
  }
  std::lock_guard<std::mutex> hold(s.pings.verrou);
  std::vector<std::string> texts;
  for (const PingLu& p : s.pings.lignes) texts.push_back(p.texte);
  return texts;
}

TEST(PingReader, WakesOnABurstAndReadsItWhenItHasEnded) {
  testing::ReceiverStation s;
  razdelta(s.station);
  SetClock clock;
  PingReader reader(s.station, clock, nullptr, Nanos{0});
  // Long asleep on a quiet line: a burst wakes the reader, which reads it once the clock has
  // passed its end. The clock moves on only after the last change is delivered, so a slow
  // delivery is never read half.
  std::this_thread::sleep_for(50ms);
  clock.set(2s);
  deliver_text(s, "CQ F6ABC", 2s);
  clock.set(10s);
  EXPECT_EQ(panel_when(s.station, 1), std::vector<std::string>{"CQ F6ABC"});
  // A burst still going on by the clock is not read; once the clock has passed its end, the
  // reader's next look reads it.
  deliver_text(s, "QQ1QQ", 10s);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(panel_when(s.station, 0).size(), 1u);
  clock.set(12s);
  EXPECT_EQ(panel_when(s.station, 2), (std::vector<std::string>{"CQ F6ABC", "QQ1QQ"}));
}

// A line that delivers its changes up to 30 ms late: a burst is read only once its end is 70 ms
// plus that lag behind the clock, never while a change of it may still be on its way.
TEST(PingReader, WaitsForTheLinesLagBeforeReadingABurst) {
  testing::ReceiverStation s;
  razdelta(s.station);
  SetClock clock;
  PingReader reader(s.station, clock, nullptr, 30ms);
  clock.set(2s);
  deliver_text(s, "CQ F6ABC", 2s);
  const Nanos end = 2s + morse_marks("CQ F6ABC", 6ms).back().end;
  clock.set(end + kFinDeSalve + 10ms);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(panel_when(s.station, 0).empty());
  clock.set(end + kFinDeSalve + 31ms);
  EXPECT_EQ(panel_when(s.station, 1), std::vector<std::string>{"CQ F6ABC"});
}

}  // namespace
}  // namespace vela::app
