// Shift states from arrows: Shift+arrow and auto-repeating arrows hold a shift for a moment.
#include "platform/linux/arrow_shifts.hpp"

namespace vela::platform::linux_dev {

bool ArrowShifts::arrow(Side side, bool shifted, Nanos now) {
  SideState& s = state(side);
  bool repeat = shifted;
  if (!shifted) {
    repeat = s.seen && now - s.last_plain <= kRepeatGap;
    s.seen = true;
    s.last_plain = now;
  }
  if (repeat) {
    s.holding = true;
    s.held_until = now + kHold;
  }
  return !repeat;
}

Shifts ArrowShifts::held(Nanos now) const {
  return Shifts{left_.holding && now < left_.held_until, right_.holding && now < right_.held_until};
}

}  // namespace vela::platform::linux_dev
