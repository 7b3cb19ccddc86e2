// The speed model: the calibration count and its bound, the playback divider, the steps of a
// tenth with the bound of '-', and the real duration of keyer iterations.
#include "morse/speed.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "support/sim_station.hpp"

namespace vela {
namespace {

using platform::Nanos;
using namespace std::chrono_literals;

// A clock whose seconds change every `period` reads (never when period is 0); `phase` reads
// have already been made before the first one the calibration sees.
class SteppingClock : public platform::Clock {
 public:
  SteppingClock(uint32_t period, uint32_t phase) : period_(period), reads_(phase) {}
  Nanos now() override { return Nanos{0}; }
  void wait_until(Nanos) override {}
  void sleep(uint16_t) override {}
  platform::TimeOfDay gettime() override { return {}; }
  platform::Date getdate() override { return {}; }
  uint8_t read_rtc_seconds() override {
    ++made_;
    const uint32_t k = reads_++;
    return period_ == 0 ? 42 : static_cast<uint8_t>(k / period_ % 60);
  }
  uint32_t made() const { return made_; }

 private:
  uint32_t period_;
  uint32_t reads_;
  uint32_t made_ = 0;
};

TEST(Calibration, CountsTheReadsOfOneWholeSecondWhateverThePhase) {
  struct Case {
    uint32_t period;
    uint32_t fact;
  };
  const Case cases[] = {{1, 1},   {2, 3},     {3, 4},
                        {10, 15}, {333, 499}, {kCalibrationReadLimit, 1800}};
  for (const Case& c : cases) {
    for (uint32_t phase : {0u, 1u, c.period / 2, c.period - 1}) {
      SCOPED_TRACE(::testing::Message() << "period " << c.period << ", phase " << phase);
      SteppingClock clock(c.period, phase);
      const auto count = compter_lectures(clock);
      ASSERT_TRUE(count.has_value());
      EXPECT_EQ(*count, c.period);
      EXPECT_EQ(fact_from_count(*count), c.fact);
    }
  }
}

TEST(Calibration, GivesUpOnAStuckClockAndFallsBackToTheNominalFactor) {
  struct Case {
    const char* name;
    uint32_t period;
  };
  const Case cases[] = {{"seconds never change", 0},
                        {"one second lasts past the read limit", kCalibrationReadLimit + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SteppingClock clock(c.period, 0);
    EXPECT_FALSE(compter_lectures(clock).has_value());
    EXPECT_LE(clock.made(), 2 * kCalibrationReadLimit + 1);
  }
  EXPECT_EQ(kNominalFact, 600u);
}

TEST(Calibration, OnTheSimulatedClockFindsTheNominalFactorWithinTwoSeconds) {
  testing::SimStation s;
  s.sim.clock.wait_until(123ms);  // not on a second boundary
  calcul(s.station);
  EXPECT_EQ(s.st.fact, 600u);  // 400 reads of 2.5 ms in one second
  EXPECT_GT(s.sim.clock.now(), 1s);
  EXPECT_LE(s.sim.clock.now(), 2s + 123ms);
}

TEST(Speed, PlaybackDividerKeepsTheLow16BitsOfTwiceFactOver850) {
  struct Case {
    uint32_t fact;
    uint16_t dec;
  };
  const Case cases[] = {
      {0, 0},
      {424, 0},
      {425, 1},
      {600, 1},
      {850, 2},
      {27'852'799, 65535},
      {27'852'800, 0},    // 65536 kept in 16 bits
      {0x8000'0000u, 0},  // doubling drops the carry: 0 / 850
      {0x8000'0000u + 425, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(dec_from_fact(c.fact), c.dec) << "fact " << c.fact;
}

TEST(Speed, StepsOfATenthRoundDown) {
  struct Case {
    uint32_t pt;
    uint32_t faster;
    uint32_t slower;
  };
  const Case cases[] = {{1000, 900, 1100}, {900, 810, 990}, {10, 9, 11}, {9, 9, 9},
                        {1, 1, 1},         {0, 0, 0},       {75, 68, 82}};
  for (const Case& c : cases) {
    EXPECT_EQ(plus_rapide(c.pt), c.faster) << "pt " << c.pt;
    EXPECT_EQ(plus_lent(c.pt, 600), c.slower) << "pt " << c.pt;
  }
  EXPECT_EQ(plus_lent(plus_rapide(1000), 600), 990u);  // not back to 1000
}

TEST(Speed, SlowerStopsAtADotOfOneSecondAndNeverWraps) {
  struct Case {
    const char* name;
    uint32_t pt;
    uint32_t fact;
    uint32_t slower;
  };
  const Case cases[] = {
      // fact 600: 12 500 iterations are exactly 1 s.
      {"reaches exactly one second", 11'364, 600, 12'500},
      {"would pass one second", 11'365, 600, 11'365},
      {"already longer than one second", 40'000, 600, 40'000},
      // A short dot whose tenth step would not fit 32 bits.
      {"would wrap", 4'000'000'000u, std::numeric_limits<uint32_t>::max(), 4'000'000'000u},
  };
  for (const Case& c : cases) EXPECT_EQ(plus_lent(c.pt, c.fact), c.slower) << c.name;

  // Pressing '-' again and again from the normal speed settles below one second.
  for (uint32_t fact : {10u, 600u, 601u, 1'000'000u}) {
    uint32_t pt = fact;
    for (int press = 0; press < 200; ++press) pt = plus_lent(pt, fact);
    EXPECT_LE(duree_iterations(pt, fact), 1s) << "fact " << fact;
    EXPECT_GT(duree_iterations(pt + pt / 10, fact), 1s) << "fact " << fact;
  }
}

TEST(Speed, IterationDurationGivesA48msNormalDotAndStaysExact) {
  struct Case {
    uint64_t iterations;
    uint32_t fact;
    Nanos duration;
  };
  const Case cases[] = {
      {600, 600, 48ms},
      {1, 1, 48ms},
      {601, 601, 48ms},
      {std::numeric_limits<uint32_t>::max(), std::numeric_limits<uint32_t>::max(), 48ms},
      {75, 600, 6ms},                    // MS speed: fact / 8
      {3 * 75, 601, Nanos{17'970'049}},  // 17 970 049.9 rounded down once
      {0, 600, Nanos{0}},
      {600, 0, 48ms},  // no calibration: the nominal factor, no division by zero
      // The product overflows 64 bits: 4.8e19 / 7.
      {1'000'000'000'000, 7, Nanos{6'857'142'857'142'857'142}},
      {std::numeric_limits<uint64_t>::max(), 1, Nanos::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(duree_iterations(c.iterations, c.fact), c.duration)
        << c.iterations << " iterations, fact " << c.fact;
  }
}

}  // namespace
}  // namespace vela
