// The one way out of the running station: quit key, end of input, a termination signal or a
// device that failed. Thrown from a wait or a command, caught by run_station, which leaves the
// key up before the program ends.
#pragma once

#include <string>

namespace vela::platform {

// Exit statuses: what ended the run.
inline constexpr int kExitQuit = 0;          // the operator's quit key
inline constexpr int kExitDeviceError = 2;   // a device could not be opened or failed
inline constexpr int kExitEndOfInput = 3;    // the keyboard input ended
inline constexpr int kExitSimulationEnd = 4;  // a simulated run reached its end time (tests)
inline constexpr int kExitSignalBase = 128;  // 128 + signal number (SIGTERM 143, SIGHUP 129)

struct StationExit {
  int status = 0;       // process exit status
  std::string message;  // one clear sentence for the operator, empty for a plain quit
};

}  // namespace vela::platform
