// The serial port that keys the transmitter: opening and configuring the device (raw, CLOCAL,
// HUPCL, DTR and RTS dropped at once), and the owner whose destructor leaves the key up.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/kernel_serial_io.hpp"
#include "platform/linux/serial_modem_control.hpp"
#include "platform/types.hpp"

namespace vela::platform::linux_dev {

class SerialPort {
 public:
  // Adopts a descriptor that open_serial_port has opened and configured.
  SerialPort(int fd, std::string device, Nanos raised_window);
  ~SerialPort() = default;  // key up (DTR and RTS dropped), then the device closed
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  const std::string& device() const { return device_; }
  // The open descriptor (the keying guard drops the lines through it too).
  int fd() const { return fd_.fd; }
  SerialIo& io() { return io_; }
  ModemControl& modem_control() { return control_; }
  // How long DTR and RTS stayed as the kernel's open left them (raised), counted from open()
  // returning to the ioctl that dropped them.
  Nanos raised_window() const { return raised_window_; }

 private:
  // Closes the descriptor. Declared first, so it is destroyed last, after control_ has left the
  // key up.
  struct Descriptor {
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
  };

  Descriptor fd_;
  std::string device_;
  Nanos raised_window_;
  KernelSerialIo io_;
  // Its destructor drops DTR and RTS.
  SerialModemControl control_;
};

// Either the open port or, when it could not be opened, one sentence for the operator naming
// the device, what failed and what to do.
struct SerialOpen {
  std::unique_ptr<SerialPort> port;
  std::string error;
  // From open() returning to the ioctl that dropped DTR and RTS (or failed to); zero when the
  // open failed before that step.
  Nanos raised_window{0};
};

// Opens and configures the device; never throws for a device problem.
SerialOpen open_serial_port(const std::string& device);

// Raw mode, CLOCAL (no carrier needed), CREAD, no hardware flow control, and HUPCL so that the
// kernel drops DTR and RTS when the last descriptor closes, even if the process dies. Returns 0
// or the errno of the failed call.
int configure_port(int fd);

// Where opening a device failed.
enum class OpenStep {
  kOpen,        // open() itself
  kTerminal,    // the device is not a terminal (tcgetattr, or not a character device)
  kModemLines,  // the modem-line ioctls (DTR, RTS) fail
};
// The operator's sentence for a failure `err` (an errno) at `step` on `device`.
std::string open_failure_sentence(const std::string& device, OpenStep step, int err);

}  // namespace vela::platform::linux_dev
