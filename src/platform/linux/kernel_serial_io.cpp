// The modem-line ioctls of an open serial device: each call returns 0 or the errno of the
// ioctl.
#include "platform/linux/kernel_serial_io.hpp"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace vela::platform::linux_dev {

namespace {

// The TIOCM_* bits match the kLine* constants, so values pass through unchanged.
static_assert(kLineDtr == TIOCM_DTR && kLineRts == TIOCM_RTS && kLineCts == TIOCM_CTS &&
              kLineCd == TIOCM_CD && kLineRi == TIOCM_RI && kLineDsr == TIOCM_DSR);

template <typename Arg>
int retrying_ioctl(int fd, unsigned long request, Arg arg) {
  while (ioctl(fd, request, arg) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

int KernelSerialIo::get_lines(int& bits) {
  return retrying_ioctl(fd_, TIOCMGET, &bits);
}

int KernelSerialIo::set_lines(int bits) {
  return retrying_ioctl(fd_, TIOCMBIS, &bits);
}

int KernelSerialIo::clear_lines(int bits) {
  return retrying_ioctl(fd_, TIOCMBIC, &bits);
}

int KernelSerialIo::counters(LineCounters& out) {
  serial_icounter_struct raw{};
  const int err = retrying_ioctl(fd_, TIOCGICOUNT, &raw);
  if (err != 0) return err;
  out.cts = static_cast<uint32_t>(raw.cts);
  out.dsr = static_cast<uint32_t>(raw.dsr);
  out.rng = static_cast<uint32_t>(raw.rng);
  out.dcd = static_cast<uint32_t>(raw.dcd);
  return 0;
}

int KernelSerialIo::wait_change(int mask) {
  // TIOCMIWAIT takes the mask by value.
  return ioctl(fd_, TIOCMIWAIT, static_cast<unsigned long>(mask)) == 0 ? 0 : errno;
}

}  // namespace vela::platform::linux_dev
