// The keying port's start-up window: how long DTR and RTS stay raised by the kernel's open
// before the port drops them, over repeated opens of a device.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/serial_port.hpp"

namespace ld = vela::platform::linux_dev;

int main(int argc, char** argv) {
  // Without an argument: a pseudo-terminal made here. Its modem ioctls fail, but they fail in
  // the driver, after the same path (open, checks, ioctl) that a real port takes. With a real
  // port (bench_serial_open /dev/ttyUSB0) the figure includes the adapter's own transfer; the
  // transmitter is keyed for that window at each open, as at every start of the station.
  std::string device;
  int master = -1;
  if (argc > 1) {
    device = argv[1];
  } else {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
      std::fprintf(stderr, "no pseudo-terminal available\n");
      return 1;
    }
    device = ptsname(master);
  }
  constexpr int kRounds = 200;
  std::vector<double> window_us;
  std::string last_error;
  for (int i = 0; i < kRounds; ++i) {
    const ld::SerialOpen opened = ld::open_serial_port(device);
    if (opened.raised_window.count() == 0) {
      std::fprintf(stderr, "%s\n", opened.error.c_str());
      return 1;
    }
    window_us.push_back(static_cast<double>(opened.raised_window.count()) / 1000.0);
    last_error = opened.error;
  }
  std::sort(window_us.begin(), window_us.end());
  std::printf("%s, %d opens: DTR/RTS raised window after open() p50 %.1f  p99 %.1f  max %.1f us\n",
              device.c_str(), kRounds, window_us[kRounds / 2], window_us[kRounds * 99 / 100 - 1],
              window_us.back());
  if (!last_error.empty()) std::printf("(open result: %s)\n", last_error.c_str());
  if (master >= 0) close(master);
  return 0;
}
