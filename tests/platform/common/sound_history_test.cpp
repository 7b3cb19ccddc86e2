// The ring of received sound: copies by monotonic time, clipped to what is kept, across the
// ring's wrap and a gap in the sound, with the time of the first sample copied.
#include "platform/common/sound_history.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vela::platform {
namespace {

using std::chrono::milliseconds;

constexpr uint32_t kRate = 1000;

// Sample n of the test sound: a ramp that repeats every 1000 samples, exact in 16 bits.
float ramp(uint64_t n) {
  return static_cast<float>(static_cast<int>(n % 1000) - 500) / 32767.0F;
}

// `seconds` of ramp in blocks of 100 samples, the first heard at `start`, sample n of the whole
// run numbered from `first`.
void feed(SoundHistory& h, Nanos start, int seconds, uint64_t first = 0) {
  std::vector<float> block(100);
  for (int b = 0; b < seconds * 10; ++b) {
    for (size_t i = 0; i < block.size(); ++i) block[i] = ramp(first + b * 100 + i);
    h.append(block, start + milliseconds{100 * b});
  }
}

TEST(SoundHistory, CopiesSpansByTimeClippedToWhatIsKept) {
  struct Case {
    const char* what;
    int kept_s, fed_s;
    milliseconds from, to;
    size_t samples;
    milliseconds first;  // time of the first sample copied (== to when none)
  };
  const Case cases[] = {
      {"inside", 10, 5, milliseconds{250}, milliseconds{450}, 200, milliseconds{250}},
      {"before the first sample", 10, 5, milliseconds{-2000}, milliseconds{300}, 300,
       milliseconds{0}},
      {"after the last sample", 10, 5, milliseconds{4800}, milliseconds{9000}, 200,
       milliseconds{4800}},
      {"wrapped: only the last 2 s are kept", 2, 5, milliseconds{0}, milliseconds{5000}, 2000,
       milliseconds{3000}},
      {"empty span", 10, 5, milliseconds{400}, milliseconds{400}, 0, milliseconds{400}},
      {"reversed span", 10, 5, milliseconds{400}, milliseconds{300}, 0, milliseconds{300}},
  };
  const Nanos origin = std::chrono::seconds{100};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundHistory h(kRate, c.kept_s);
    feed(h, origin, c.fed_s);
    std::vector<float> out{1.0F};
    const Nanos first = h.copy(origin + c.from, origin + c.to, out);
    ASSERT_EQ(out.size(), c.samples);
    EXPECT_EQ(first, origin + c.first);
    const auto index = static_cast<uint64_t>(c.first.count());  // 1 sample a millisecond
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], ramp(index + i)) << i;
  }
}

TEST(SoundHistory, NothingKeptYetGivesNothing) {
  SoundHistory h(kRate, 10);
  std::vector<float> out{0.5F};
  EXPECT_EQ(h.copy(Nanos{0}, Nanos{1'000'000'000}, out), Nanos{1'000'000'000});
  EXPECT_TRUE(out.empty());
}

TEST(SoundHistory, SamplesBeyondFullScaleAreClipped) {
  SoundHistory h(kRate, 10);
  h.append({2.0F, -3.0F, 0.5F}, Nanos{0});
  std::vector<float> out;
  h.copy(Nanos{0}, milliseconds{3}, out);
  ASSERT_EQ(out.size(), 3U);
  EXPECT_FLOAT_EQ(out[0], 1.0F);
  EXPECT_FLOAT_EQ(out[1], -1.0F);
  EXPECT_NEAR(out[2], 0.5F, 1.0 / 32767);
}

TEST(SoundHistory, AGapInTheSoundKeepsEachRunAtItsOwnTime) {
  SoundHistory h(kRate, 60);
  const Nanos origin{0};
  feed(h, origin, 2);                                  // 0-2 s
  feed(h, origin + std::chrono::seconds{5}, 2, 2000);  // 5-7 s, after 3 s of nothing
  std::vector<float> out;
  // From inside the gap: the copy starts at the second run.
  EXPECT_EQ(h.copy(origin + milliseconds{3000}, origin + milliseconds{5500}, out),
            origin + milliseconds{5000});
  ASSERT_EQ(out.size(), 500U);
  EXPECT_EQ(out[0], ramp(2000));
  // Across the gap: both runs, the gap left out, the first sample's time exact.
  EXPECT_EQ(h.copy(origin + milliseconds{1500}, origin + milliseconds{5500}, out),
            origin + milliseconds{1500});
  ASSERT_EQ(out.size(), 1000U);
  EXPECT_EQ(out[499], ramp(1999));
  EXPECT_EQ(out[500], ramp(2000));
}

TEST(SoundHistory, FollowsASourceClockThatDriftsFromTheNominalRate) {
  // Ten minutes of 10 ms blocks whose times run 100 ppm slow: the time of a sample found by a
  // copy stays within a millisecond of when it was heard.
  SoundHistory h(kRate, 700);
  std::vector<float> block(10);
  const auto heard = [](uint64_t n) { return Nanos{static_cast<int64_t>(n * 1'000'100)}; };
  for (uint64_t b = 0; b < 60'000; ++b) {
    for (size_t i = 0; i < block.size(); ++i) block[i] = ramp(b * 10 + i);
    h.append(block, heard(b * 10));
  }
  std::vector<float> out;
  for (uint64_t n : {0ULL, 123'456ULL, 599'000ULL}) {
    const Nanos first = h.copy(heard(n), heard(n) + milliseconds{50}, out);
    EXPECT_LT(std::abs((first - heard(n)).count()), 1'000'000) << n;
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], ramp(n)) << n;
  }
}

TEST(SoundHistory, CopiesWhileTheReceiveThreadAppends) {
  SoundHistory h(kRate, 3);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    feed(h, Nanos{0}, 60);
    done = true;
  });
  std::vector<float> out;
  while (!done) {
    const Nanos first = h.copy(Nanos{0}, std::chrono::seconds{60}, out);
    // Whatever was copied is consecutive sound starting at the sample heard at `first`, or
    // silence where the ring overtook the copy.
    const auto index = static_cast<uint64_t>(first.count() / 1'000'000);
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] != 0.0F) {
        ASSERT_EQ(out[i], ramp(index + i)) << i;
      }
    }
  }
  writer.join();
}

}  // namespace
}  // namespace vela::platform
