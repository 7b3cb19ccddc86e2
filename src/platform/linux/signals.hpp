// Signal handling of the station process: termination signals become a stop request, window
// size changes a resize flag, both wake the terminal waits; fatal signals restore the terminal.
#pragma once

#include <termios.h>

namespace vela::platform::linux_dev {

// Every signal whose default action ends the process without a crash (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, the real-time signals, ...) requests a stop (request_stop);
// SIGPIPE is ignored; SIGWINCH marks a resize. Each handler also writes to a wake-up pipe, so a
// wait that polls wake_fd() returns at once.
void install_station_signals();
// From now on SIGINT is ignored (the break keys of the console).
void ignore_interrupt_signal();
// The read end of the wake-up pipe (non-blocking); drain_wake() empties it.
int wake_fd();
void drain_wake();
// True once after each window size change.
bool take_resize();
// On SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS: put the terminal back in `saved`
// modes, leave the alternate screen and show the cursor, then die of the same signal.
void install_fatal_restore(const termios& saved, int tty_fd);

}  // namespace vela::platform::linux_dev
