// Shift states from arrows: each Left or Right arrow holds its side for a moment.
#include "platform/linux/arrow_shifts.hpp"

namespace vela::platform::linux_dev {

void ArrowShifts::arrow(Side side, Nanos now) {
  (side == Side::kLeft ? left_until_ : right_until_) = now + kHold;
}

Shifts ArrowShifts::held(Nanos now) const {
  return Shifts{now < left_until_, now < right_until_};
}

}  // namespace vela::platform::linux_dev
