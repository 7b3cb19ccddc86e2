// The buffer clear against a handler called from another thread, as the receive line's own
// thread calls it: never a stale entry, never an index out of the buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "receiver/capture_buffer.hpp"
#include "support/receiver_fixture.hpp"

namespace vela {
namespace {

using testing::ReceiverStation;

TEST(CaptureConcurrency, ClearNeverInterleavesWithTheHandlerThread) {
  ReceiverStation s;
  razdelta(s.station);
  const platform::LineHandler handler = s.sim.rx.vector();
  // Every change comes 37 steps after the previous one, so every stored entry is 37.
  constexpr uint16_t kStep = 37;
  constexpr int kClears = 2000;
  std::atomic<bool> stop{false};
  std::atomic<int> out_of_range{0};
  size_t changes = 0;
  std::thread line([&] {
    uint16_t count = 0;
    while (!stop) {
      count = static_cast<uint16_t>(count - kStep);
      handler(platform::LineChange{true, count, platform::Nanos{0}});
      ++changes;
      if (s.st.delta_ecr.load() >= kCaptureEntries) ++out_of_range;
    }
  });

  int bad = 0;
  for (int clears = 1; clears <= kClears && bad == 0; ++clears) {
    razdelta(s.station);
    std::lock_guard<std::mutex> hold(s.station.capture_lock);
    const uint16_t n = s.st.delta_ecr;
    const bool wrapped = s.st.mx == 1;
    if (n >= kCaptureEntries) ++bad;
    // Below the write index (or everywhere after a wrap): changes of this capture, each 37.
    // From the index on: the zeros of the clear, nothing left over from before it.
    for (uint16_t i = 0; i < kCaptureEntries && bad == 0; ++i) {
      const uint16_t expected = (wrapped || i < n) ? kStep : 0;
      if (s.st.delta_t[i] != expected) {
        ADD_FAILURE() << "entry " << i << " is " << s.st.delta_t[i] << " with delta_ecr " << n
                      << " after clear " << clears;
        ++bad;
      }
    }
  }
  stop = true;
  line.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(out_of_range, 0);
  EXPECT_EQ(s.sim.speaker.echo_flips().size(), changes);
}

}  // namespace
}  // namespace vela
