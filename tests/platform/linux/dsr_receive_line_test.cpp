// Tests of the serial receive line over a port double: delivery by the arming state, the
// stamps, missed changes, polling when the port cannot wait, and shutdown of a blocked wait.
#include "platform/linux/dsr_receive_line.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "support/audio_devices.hpp"
#include "support/audio_serial_double.hpp"

namespace vela::platform::linux_dev {
namespace {

using namespace std::chrono_literals;
using testing::PipeSerialIo;

// Time set by the test, read by the line's thread.
class SetClock : public testing::SteadyClock {
 public:
  Nanos now() override { return Nanos{ns_.load()}; }
  void set(Nanos t) { ns_ = t.count(); }

 private:
  std::atomic<int64_t> ns_{0};
};

struct Received {
  void add(const LineChange& c) {
    std::lock_guard lock(mutex);
    changes.push_back(c);
    cv.notify_all();
  }
  // Waits (generously: this guards against a hang, it measures nothing) for n changes.
  bool wait_for(size_t n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 10s, [&] { return changes.size() >= n; });
  }
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<LineChange> changes;
};

// Spins until the thread has entered its wait `n` times (it has dealt with what came before).
void until_waiting(const PipeSerialIo& io, int n) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (io.waits() < n && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(100us);
  }
  ASSERT_GE(io.waits(), n);
}

struct ArmCase {
  const char* name;
  uint8_t ier;
  bool masked;
  bool with_vector;
  int lines;
  bool delivered;
  bool dsr_changed;
};

class DsrReceiveLineArming : public ::testing::TestWithParam<ArmCase> {};

TEST_P(DsrReceiveLineArming, DeliversOnlyWhenArmed) {
  const ArmCase c = GetParam();
  PipeSerialIo io;
  SetClock clock;
  Received got;
  DsrReceiveLine line(io, clock);
  if (c.with_vector) line.set_vector([&](const LineChange& ch) { got.add(ch); });
  line.set_interrupt_enable(c.ier);
  line.set_irq_masked(c.masked);
  until_waiting(io, 1);
  const Nanos t = 5s + 123'456ns;
  clock.set(t);
  io.change(c.lines);
  until_waiting(io, 2);
  EXPECT_EQ(line.changes_seen(), 1u);
  std::lock_guard lock(got.mutex);
  ASSERT_EQ(got.changes.size(), c.delivered ? 1u : 0u);
  if (c.delivered) {
    EXPECT_EQ(got.changes[0].dsr_changed, c.dsr_changed);
    EXPECT_EQ(got.changes[0].count, timer_count_at(t));
    EXPECT_EQ(got.changes[0].when, t);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DsrReceiveLineArming,
    ::testing::Values(ArmCase{"dsr_armed", 0x08, false, true, kLineDsr, true, true},
                      ArmCase{"cts_alone", 0x08, false, true, kLineCts, true, false},
                      ArmCase{"dsr_and_cd", 0x08, false, true, kLineDsr | kLineCd, true, true},
                      ArmCase{"interrupt_off", 0x00, false, true, kLineDsr, false, false},
                      ArmCase{"irq_masked", 0x08, true, true, kLineDsr, false, false},
                      ArmCase{"no_vector", 0x08, false, false, kLineDsr, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Three DSR changes behind one wake-up: one is delivered, two are counted as missed.
TEST(DsrReceiveLine, CountsChangesSeenOnlyInTheCounters) {
  PipeSerialIo io;
  SetClock clock;
  Received got;
  DsrReceiveLine line(io, clock);
  line.set_vector([&](const LineChange& ch) { got.add(ch); });
  line.set_interrupt_enable(0x08);
  line.set_irq_masked(false);
  until_waiting(io, 1);
  io.change(kLineDsr, 3);
  ASSERT_TRUE(got.wait_for(1));
  io.change(kLineDsr, 1);
  ASSERT_TRUE(got.wait_for(2));
  until_waiting(io, 3);
  EXPECT_EQ(line.missed_changes(), 2u);
  std::lock_guard lock(got.mutex);
  EXPECT_EQ(got.changes.size(), 2u);
}

// Without counters the line levels tell what changed.
TEST(DsrReceiveLine, WorksWithoutCounters) {
  PipeSerialIo io;
  io.counter_error_ = EINVAL;
  SetClock clock;
  Received got;
  DsrReceiveLine line(io, clock);
  line.set_vector([&](const LineChange& ch) { got.add(ch); });
  line.set_interrupt_enable(0x08);
  line.set_irq_masked(false);
  until_waiting(io, 1);
  io.change(kLineDsr);
  ASSERT_TRUE(got.wait_for(1));
  io.change(kLineRi);
  ASSERT_TRUE(got.wait_for(2));
  std::lock_guard lock(got.mutex);
  EXPECT_TRUE(got.changes[0].dsr_changed);
  EXPECT_FALSE(got.changes[1].dsr_changed);
}

// A port that cannot wait for changes is read periodically, and the operator is told.
TEST(DsrReceiveLine, PollsWhenThePortCannotWait) {
  PipeSerialIo io;
  io.wait_error_ = ENOTTY;
  SetClock clock;
  Received got;
  DsrReceiveLine line(io, clock);
  line.set_vector([&](const LineChange& ch) { got.add(ch); });
  line.set_interrupt_enable(0x08);
  line.set_irq_masked(false);
  until_waiting(io, 1);
  io.change(kLineDsr, 1, false);
  ASSERT_TRUE(got.wait_for(1));
  {
    std::lock_guard lock(got.mutex);
    EXPECT_TRUE(got.changes[0].dsr_changed);
  }
  EXPECT_EQ(line.status().rfind("Le port s\x82rie ne signale pas", 0), 0u) << line.status();
}

// Destroying the line while its thread is blocked in the wait returns (the wait is broken).
TEST(DsrReceiveLine, DestructionBreaksABlockedWait) {
  PipeSerialIo io;
  SetClock clock;
  for (int i = 0; i < 20; ++i) {
    const int before = io.waits();
    DsrReceiveLine line(io, clock);
    if (i % 2) until_waiting(io, before + 1);
  }
  SUCCEED();
}

// A handler replaced while changes flow never runs after it is replaced and the line stays
// consistent (run under the thread sanitizer to check the locking).
TEST(DsrReceiveLine, VectorCanChangeWhileChangesFlow) {
  PipeSerialIo io;
  SetClock clock;
  Received first, second;
  DsrReceiveLine line(io, clock);
  line.set_interrupt_enable(0x08);
  line.set_irq_masked(false);
  line.set_vector([&](const LineChange& ch) { first.add(ch); });
  until_waiting(io, 1);
  io.change(kLineDsr);
  ASSERT_TRUE(first.wait_for(1));
  line.set_vector([&](const LineChange& ch) { second.add(ch); });
  for (int i = 0; i < 50; ++i) io.change(kLineDsr);
  until_waiting(io, 2);
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (line.changes_seen() + line.missed_changes() < 51 &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(100us);
  }
  std::lock_guard lock(first.mutex);
  EXPECT_EQ(first.changes.size(), 1u);
  std::lock_guard lock2(second.mutex);
  EXPECT_EQ(second.changes.size() + line.missed_changes(), 50u);
}

}  // namespace
}  // namespace vela::platform::linux_dev
