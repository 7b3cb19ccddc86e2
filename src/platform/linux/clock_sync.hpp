// Whether the kernel believes the system clock is synchronised to a time source. The transmit
// periods are only as good as the clock, so the operator is told when it is not.
#pragma once

namespace vela::platform::linux_dev {

// The kernel's reading of the clock discipline, as adjtimex reports it.
struct ClockDiscipline {
  int state = 0;   // adjtimex result: TIME_OK ... TIME_ERROR, or -1 when the call failed
  int status = 0;  // the timex status flags (STA_*)
};

// Reads the clock discipline without changing it (no privilege needed).
ClockDiscipline read_clock_discipline();
// True when the discipline says the clock is synchronised: the call succeeded, the state is
// not TIME_ERROR and STA_UNSYNC is clear. A failed call counts as not synchronised.
bool clock_discipline_synchronised(const ClockDiscipline& d);
// Both of the above.
bool system_clock_synchronised();

}  // namespace vela::platform::linux_dev
