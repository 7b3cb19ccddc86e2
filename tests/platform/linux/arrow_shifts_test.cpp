// The shift states that arrows stand for: every Left or Right arrow, plain or with Shift,
// holds its side for a moment, and a held (repeating) arrow holds it without a gap.
#include "platform/linux/arrow_shifts.hpp"

#include <gtest/gtest.h>

namespace vela::platform::linux_dev {
namespace {

using std::chrono::milliseconds;
using Side = ArrowShifts::Side;

TEST(ArrowShifts, OneArrowHoldsItsSideOnlyForAMoment) {
  ArrowShifts a;
  EXPECT_FALSE(a.held(milliseconds{0}).left);  // nothing held before any arrow
  EXPECT_FALSE(a.held(milliseconds{0}).right);
  a.arrow(Side::kLeft, milliseconds{1000});
  EXPECT_TRUE(a.held(milliseconds{1000}).left);
  EXPECT_FALSE(a.held(milliseconds{1000}).right);
  EXPECT_TRUE(a.held(milliseconds{1000} + ArrowShifts::kHold - milliseconds{1}).left);
  EXPECT_FALSE(a.held(milliseconds{1000} + ArrowShifts::kHold).left);
}

TEST(ArrowShifts, RepeatingArrowIsOneContinuousShiftOfItsSide) {
  // A held Right arrow: the press, the first repeat after the terminal's 500 ms delay, then
  // repeats every 33 ms.
  ArrowShifts a;
  a.arrow(Side::kRight, milliseconds{0});
  EXPECT_TRUE(a.held(milliseconds{10}).right);
  int t = 500;
  a.arrow(Side::kRight, milliseconds{t});
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(a.held(milliseconds{t + 32}).right) << i;  // no gap until the next repeat
    EXPECT_FALSE(a.held(milliseconds{t + 32}).left) << i;
    t += 33;
    a.arrow(Side::kRight, milliseconds{t});
  }
  EXPECT_FALSE(a.held(milliseconds{t + 60}).right);  // released after the last repeat
}

TEST(ArrowShifts, BothSidesCanBeHeldAtOnce) {
  ArrowShifts a;
  a.arrow(Side::kLeft, milliseconds{400});
  a.arrow(Side::kRight, milliseconds{410});
  EXPECT_TRUE(a.held(milliseconds{420}).left);
  EXPECT_TRUE(a.held(milliseconds{420}).right);
  EXPECT_FALSE(a.held(milliseconds{465}).left);  // each side keeps its own time
  EXPECT_TRUE(a.held(milliseconds{465}).right);
}

}  // namespace
}  // namespace vela::platform::linux_dev
