// Reads the kernel's clock discipline with adjtimex (read-only: modes 0) and tells whether the
// system clock is synchronised.
#include "platform/linux/clock_sync.hpp"

#include <sys/timex.h>

#include <algorithm>
#include <cstdio>

namespace vela::platform::linux_dev {

ClockDiscipline read_clock_discipline() {
  timex tx{};
  tx.modes = 0;
  const int state = adjtimex(&tx);
  return ClockDiscipline{state, tx.status, tx.maxerror, tx.esterror};
}

bool clock_discipline_synchronised(const ClockDiscipline& d) {
  if (d.state == -1 || d.state == TIME_ERROR) return false;
  return (d.status & STA_UNSYNC) == 0;
}

std::string clock_warning(const ClockDiscipline& d) {
  if (!clock_discipline_synchronised(d))
    return "horloge non synchronis\x82"
           "e";
  const long error = std::max(d.maxerror_us, d.esterror_us);
  if (error <= kClockErrorLimitUs) return {};
  char text[40];
  if (error < 1'000'000) {
    std::snprintf(text, sizeof text, "horloge \xF1 %ld ms", (error + 500) / 1000);
  } else {
    // Tenths of a second with the French decimal comma.
    const long tenths = (error + 50'000) / 100'000;
    std::snprintf(text, sizeof text, "horloge \xF1 %ld,%ld s", tenths / 10, tenths % 10);
  }
  return text;
}

bool system_clock_synchronised() {
  return clock_discipline_synchronised(read_clock_discipline());
}

}  // namespace vela::platform::linux_dev
