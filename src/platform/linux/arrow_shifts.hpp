// What stands for a held shift key on a terminal that does not report the shift keys: the Left
// and Right arrows, plain or with Shift, each holding its side for a moment.
#pragma once

#include <chrono>

#include "platform/keyboard.hpp"
#include "platform/types.hpp"

namespace vela::platform::linux_dev {

// Left arrow = left shift (back), Right arrow = right shift (forward). Every arrow of a side,
// plain or with Shift, holds that side for kHold after it arrives, and is never a key: an
// arrow pressed at the command keys does nothing, and one pressed during a playback moves
// through it instead of stopping it. At the usual repeat rates (25-30 a second, 33-40 ms
// apart) the holds join up, so an arrow held down reads as one continuous shift, released at
// most kHold after the last repeat; the pause before the first repeat (250-600 ms) is not
// bridged.
class ArrowShifts {
 public:
  static constexpr Nanos kHold = std::chrono::milliseconds{60};

  enum class Side { kLeft, kRight };

  // One arrow of that side arriving at `now`.
  void arrow(Side side, Nanos now);
  // The shifts that the arrows stand for at `now`.
  Shifts held(Nanos now) const;

 private:
  Nanos left_until_{0};
  Nanos right_until_{0};
};

}  // namespace vela::platform::linux_dev
