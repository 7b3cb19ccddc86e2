// A SerialIo double for the serial keying tests: keeps the output lines' levels, records every
// ioctl it is asked for, and fails the calls it is told to fail.
#pragma once

#include <cerrno>
#include <vector>

#include "platform/linux/serial_io.hpp"

namespace vela::testing {

struct SerialCall {
  char op;  // 'S' set (TIOCMBIS), 'C' clear (TIOCMBIC)
  int bits;
  bool operator==(const SerialCall&) const = default;
};

class FakeSerialIo : public platform::linux_dev::SerialIo {
 public:
  int get_lines(int& bits) override {
    bits = lines;
    return 0;
  }
  int set_lines(int bits) override { return apply('S', bits); }
  int clear_lines(int bits) override { return apply('C', bits); }
  int wait_change(int) override { return EINVAL; }
  int counters(platform::linux_dev::LineCounters&) override { return EINVAL; }

  int lines = 0;  // current levels of the output lines (kLine* bits)
  std::vector<SerialCall> calls;
  int fail_sets_with = 0;    // when non-zero, every set fails with this errno
  int fail_clears_with = 0;  // when non-zero, every clear fails with this errno

 private:
  int apply(char op, int bits) {
    calls.push_back({op, bits});
    const int err = op == 'S' ? fail_sets_with : fail_clears_with;
    if (err != 0) return err;
    lines = op == 'S' ? (lines | bits) : (lines & ~bits);
    return 0;
  }
};

}  // namespace vela::testing
