// Reads the kernel's clock discipline with adjtimex (read-only: modes 0) and tells whether the
// system clock is synchronised.
#include "platform/linux/clock_sync.hpp"

#include <sys/timex.h>

namespace vela::platform::linux_dev {

ClockDiscipline read_clock_discipline() {
  timex tx{};
  tx.modes = 0;
  const int state = adjtimex(&tx);
  return ClockDiscipline{state, tx.status};
}

bool clock_discipline_synchronised(const ClockDiscipline& d) {
  if (d.state == -1 || d.state == TIME_ERROR) return false;
  return (d.status & STA_UNSYNC) == 0;
}

bool system_clock_synchronised() {
  return clock_discipline_synchronised(read_clock_discipline());
}

}  // namespace vela::platform::linux_dev
