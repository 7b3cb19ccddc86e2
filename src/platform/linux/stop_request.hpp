// A request to stop the station, raised by a signal handler (SIGTERM, SIGHUP, or SIGINT while
// the break keys are not ignored) and honoured by every wait of the Linux devices.
#pragma once

namespace vela::platform::linux_dev {

// Async-signal-safe: records the signal number.
void request_stop(int signal_number);
// The signal that asked for the stop, or 0.
int stop_requested();
// Forgets a recorded request (tests that request a stop on purpose call it afterwards).
void clear_stop_request();
// Throws StationExit (status 128 + signal, with a sentence) when a stop was requested.
void throw_if_stop_requested();

}  // namespace vela::platform::linux_dev
