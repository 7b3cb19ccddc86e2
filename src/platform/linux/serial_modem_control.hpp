// The station's modem-control register written onto a serial device's lines: bit 0 drives DTR
// (the keying line), bit 1 drives RTS; only a line whose level changes costs an ioctl.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/linux/serial_io.hpp"
#include "platform/modem_control.hpp"

namespace vela::platform::linux_dev {

class SerialModemControl : public ModemControl {
 public:
  // `device` names the port in the operator's error sentences.
  SerialModemControl(SerialIo& io, std::string device) : io_(io), device_(std::move(device)) {}
  // Key up: drops DTR and RTS, whatever was written last (errors are ignored: nothing more can
  // be done for the line here).
  ~SerialModemControl() override;
  SerialModemControl(const SerialModemControl&) = delete;
  SerialModemControl& operator=(const SerialModemControl&) = delete;

  // Throws StationExit (kExitDeviceError, a sentence naming the device) when an ioctl fails.
  void write_mcr(uint8_t value) override;

 private:
  [[noreturn]] void fail(int err, bool raising);

  SerialIo& io_;
  std::string device_;
  // The levels of DTR and RTS as last written, or -1 while they are not known (before the first
  // write and after a failed one): then both lines are written. Atomic: the watchdog's cut may
  // write while the station's own write is blocked in its ioctl.
  std::atomic<int> lines_{-1};
  std::atomic<int> writers_{0};  // writes in progress
};

// The sentence for a modem-line ioctl that failed with `err` on `device`.
std::string line_failure_sentence(const std::string& device, int err);

}  // namespace vela::platform::linux_dev
