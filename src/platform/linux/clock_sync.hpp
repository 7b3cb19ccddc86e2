// Whether the kernel believes the system clock is synchronised to a time source, and how far
// off it may be. The transmit periods are only as good as the clock, so the operator is told.
#pragma once

#include <string>

namespace vela::platform::linux_dev {

// The kernel's reading of the clock discipline, as adjtimex reports it.
struct ClockDiscipline {
  int state = 0;         // adjtimex result: TIME_OK ... TIME_ERROR, or -1 when the call failed
  int status = 0;        // the timex status flags (STA_*)
  long maxerror_us = 0;  // the kernel's bound on the clock's error
  long esterror_us = 0;  // its estimate of the error
};

// Above this error the periods of a schedule may start visibly off.
inline constexpr long kClockErrorLimitUs = 100'000;

// Reads the clock discipline without changing it (no privilege needed).
ClockDiscipline read_clock_discipline();
// True when the discipline says the clock is synchronised: the call succeeded, the state is
// not TIME_ERROR and STA_UNSYNC is clear. A failed call counts as not synchronised.
bool clock_discipline_synchronised(const ClockDiscipline& d);
// Both of the above.
bool system_clock_synchronised();
// The warning for the screen's title row, in code page 437: "horloge non synchronisée" when
// not synchronised, "horloge ± 2,3 s" (or "± 150 ms") when the larger of the two error figures
// is above kClockErrorLimitUs, empty when the clock is good.
std::string clock_warning(const ClockDiscipline& d);

}  // namespace vela::platform::linux_dev
