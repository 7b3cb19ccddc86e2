// The modem-line ioctls of an open serial device (TIOCMGET, TIOCMBIS, TIOCMBIC, TIOCMIWAIT,
// TIOCGICOUNT) behind the SerialIo interface. It does not own the descriptor.
#pragma once

#include "platform/linux/serial_io.hpp"

namespace vela::platform::linux_dev {

class KernelSerialIo : public SerialIo {
 public:
  explicit KernelSerialIo(int fd) : fd_(fd) {}

  // These retry when a signal interrupts them: they never block for long.
  int get_lines(int& bits) override;
  int set_lines(int bits) override;
  int clear_lines(int bits) override;
  int counters(LineCounters& out) override;
  // Blocks; a signal ends it with EINTR so that the waiting thread can look at the stop
  // request.
  int wait_change(int mask) override;

 private:
  int fd_;
};

}  // namespace vela::platform::linux_dev
