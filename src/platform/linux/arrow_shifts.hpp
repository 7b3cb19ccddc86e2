// What stands for a held shift key on a terminal that does not report the shift keys: a
// Shift+Left/Right arrow, or a Left/Right arrow repeating because it is held down.
#pragma once

#include <chrono>

#include "platform/keyboard.hpp"
#include "platform/types.hpp"

namespace vela::platform::linux_dev {

// The rule, for each side (Left arrow = left shift, Right arrow = right shift):
// - Shift+arrow holds that shift for kHold after it arrives.
// - A plain arrow that arrives within kRepeatGap of the previous plain arrow of the same side
//   is auto-repeat: it holds that shift for kHold too.
// - Neither is a key. Any other plain arrow (a single press, and the first two of a held key:
//   the press and the first repeat after the terminal's repeat delay) is an ordinary key.
// At the usual repeat rates (25-30 a second, 33-40 ms apart) the holds join up, so holding
// an arrow or Shift+arrow reads as one continuous shift, released at most kHold after the
// last repeat. The pause before the first repeat (250-600 ms) is not bridged.
class ArrowShifts {
 public:
  static constexpr Nanos kHold = std::chrono::milliseconds{60};
  static constexpr Nanos kRepeatGap = std::chrono::milliseconds{100};

  enum class Side { kLeft, kRight };

  // One arrow arriving at `now`. Returns true when it is an ordinary key to queue.
  bool arrow(Side side, bool shifted, Nanos now);
  // The shifts that the arrows stand for at `now`.
  Shifts held(Nanos now) const;

 private:
  struct SideState {
    bool seen = false;    // a plain arrow of this side has arrived
    Nanos last_plain{0};  // when the last one arrived
    bool holding = false;
    Nanos held_until{0};
  };
  SideState& state(Side side) { return side == Side::kLeft ? left_ : right_; }

  SideState left_;
  SideState right_;
};

}  // namespace vela::platform::linux_dev
