// The serial device's modem lines at the ioctl layer, behind an interface so that tests and
// benchmarks can put a double where the kernel would be. Every call returns 0 or an errno.
#pragma once

#include <cstdint>

namespace vela::platform::linux_dev {

// Modem-line bits, as TIOCM_* (DTR, RTS out; DSR, CTS, CD, RI in).
inline constexpr int kLineDtr = 0x002;
inline constexpr int kLineRts = 0x004;
inline constexpr int kLineCts = 0x020;
inline constexpr int kLineCd = 0x040;
inline constexpr int kLineRi = 0x080;
inline constexpr int kLineDsr = 0x100;

// Interrupt counters of the port's input lines (as TIOCGICOUNT), used to notice changes that
// happened while nobody was waiting.
struct LineCounters {
  uint32_t cts = 0, dsr = 0, rng = 0, dcd = 0;
};

class SerialIo {
 public:
  virtual ~SerialIo() = default;
  virtual int get_lines(int& bits) = 0;         // TIOCMGET
  virtual int set_lines(int bits) = 0;          // TIOCMBIS: raise these
  virtual int clear_lines(int bits) = 0;        // TIOCMBIC: drop these
  virtual int wait_change(int mask) = 0;        // TIOCMIWAIT: block until one of them changes
  virtual int counters(LineCounters& out) = 0;  // TIOCGICOUNT
};

}  // namespace vela::platform::linux_dev
