// Tests of the capture time base: late reads do not move it, a crystal drift is followed, and
// the intervals between samples stay true while the estimate improves.
#include "platform/dsp/capture_time_base.hpp"

#include <gtest/gtest.h>

#include <random>

namespace vela::platform {
namespace {

using namespace std::chrono_literals;

// Reads of 240 samples at 48 kHz (5 ms); each read happens `late` after its last sample is
// captured; the card runs at 48 kHz * (1 + drift) against the clock; sample 0 is heard at 1 s.
struct ReadPattern {
  double drift = 0;
  std::vector<Nanos> late;  // cycled over the reads
};

Nanos true_time(int64_t index, double drift) {
  return 1s + Nanos{static_cast<int64_t>(static_cast<double>(index) * 1e9 / 48000 / (1 + drift))};
}

TEST(CaptureTimeBase, FollowsTheCardDespiteLateReads) {
  struct Case {
    const char* name;
    ReadPattern run;
    Nanos tolerance;  // on the time of a sample
  };
  std::mt19937 gen(3);
  std::vector<Nanos> jitter;
  for (int i = 0; i < 97; ++i)
    jitter.push_back(Nanos{std::uniform_int_distribution<int>(0, 3'000'000)(gen)});
  jitter[10] = 40ms;  // one very late read
  for (const Case& c :
       {Case{"punctual", {0, {Nanos{0}}}, 1us}, Case{"jittery reads", {0, jitter}, 150us},
        Case{"card slow by 100 ppm", {-100e-6, jitter}, 150us},
        Case{"card fast by 100 ppm", {100e-6, jitter}, 150us}}) {
    SCOPED_TRACE(c.name);
    CaptureTimeBase base(48000);
    int64_t captured = 0;
    Nanos now{0};
    Nanos worst{0}, worst_interval{0};
    Nanos previous_error{0};
    for (int read = 0; read < 12000; ++read) {  // one minute
      captured += 240;
      const Nanos late = c.run.late[static_cast<size_t>(read) % c.run.late.size()];
      // A late read delays the next ones: the clock only goes forward.
      now = std::max(now, true_time(captured, c.run.drift) + late);
      base.update(now, captured, 0);
      // Judged after two seconds: the lock, then the slew toward the best estimate.
      const Nanos err = base.time_of(captured - 240) - true_time(captured - 240, c.run.drift);
      if (read > 400) {
        worst = std::max(worst, std::chrono::abs(err));
        // The error of a 5 ms interval between the starts of two reads.
        worst_interval = std::max(worst_interval, std::chrono::abs(err - previous_error));
      }
      previous_error = err;
    }
    EXPECT_LE(worst, c.tolerance) << worst.count() << " ns";
    // At most the slew (300 ppm of 5 ms) and the card's own drift (100 ppm of 5 ms).
    EXPECT_LE(worst_interval, 2500ns) << worst_interval.count() << " ns";
  }
}

TEST(CaptureTimeBase, DelayInTheDeviceCountsAsCapturedAndResetStartsAfresh) {
  CaptureTimeBase base(48000);
  // 480 samples read and 240 waiting at 2 s: sample 0 was heard 15 ms earlier.
  base.update(2s, 480, 240);
  EXPECT_EQ(base.time_of(0), 1985ms);
  EXPECT_EQ(base.time_of(48000), 2985ms);
  base.reset();
  EXPECT_FALSE(base.known());
  base.update(5s, 0, 0);
  EXPECT_EQ(base.time_of(0), 5s);
}

}  // namespace
}  // namespace vela::platform
