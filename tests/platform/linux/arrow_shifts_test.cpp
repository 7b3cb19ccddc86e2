// The shift states that arrows stand for: Shift+arrow and auto-repeat hold a shift for a
// moment and are not keys; a single arrow press is a key.
#include "platform/linux/arrow_shifts.hpp"

#include <gtest/gtest.h>

namespace vela::platform::linux_dev {
namespace {

using std::chrono::milliseconds;
using Side = ArrowShifts::Side;

TEST(ArrowShifts, ShiftArrowHoldsItsSideForAMomentAndIsNotAKey) {
  ArrowShifts a;
  EXPECT_FALSE(a.arrow(Side::kLeft, true, milliseconds{1000}));
  EXPECT_TRUE(a.held(milliseconds{1000}).left);
  EXPECT_FALSE(a.held(milliseconds{1000}).right);
  EXPECT_TRUE(a.held(milliseconds{1000} + ArrowShifts::kHold - milliseconds{1}).left);
  EXPECT_FALSE(a.held(milliseconds{1000} + ArrowShifts::kHold).left);
}

TEST(ArrowShifts, HeldArrowIsAKeyTwiceThenAContinuousShift) {
  // A held Right arrow: the press, the first repeat after the terminal's 500 ms delay, then
  // repeats every 33 ms.
  ArrowShifts a;
  EXPECT_TRUE(a.arrow(Side::kRight, false, milliseconds{0}));
  EXPECT_FALSE(a.held(milliseconds{10}).right);
  EXPECT_TRUE(a.arrow(Side::kRight, false, milliseconds{500}));
  int t = 500;
  for (int i = 0; i < 10; ++i) {
    t += 33;
    EXPECT_FALSE(a.arrow(Side::kRight, false, milliseconds{t})) << i;
    // Held without a gap until the next repeat.
    EXPECT_TRUE(a.held(milliseconds{t + 32}).right) << i;
  }
  EXPECT_FALSE(a.held(milliseconds{t + 60}).right);  // released after the last repeat
  EXPECT_FALSE(a.held(milliseconds{t + 1}).left);
}

TEST(ArrowShifts, SidesAreIndependentAndSlowPressesAreKeys) {
  ArrowShifts a;
  EXPECT_TRUE(a.arrow(Side::kLeft, false, milliseconds{0}));
  // A Right arrow soon after a Left one is not a repeat of it.
  EXPECT_TRUE(a.arrow(Side::kRight, false, milliseconds{20}));
  // Two Left presses 150 ms apart: two keys.
  EXPECT_TRUE(a.arrow(Side::kLeft, false, milliseconds{150}));
  EXPECT_FALSE(a.held(milliseconds{150}).left);
  // Both shifts at once.
  a.arrow(Side::kLeft, true, milliseconds{400});
  a.arrow(Side::kRight, true, milliseconds{400});
  EXPECT_TRUE(a.held(milliseconds{410}).left);
  EXPECT_TRUE(a.held(milliseconds{410}).right);
}

}  // namespace
}  // namespace vela::platform::linux_dev
