// The devices this machine offers the station: serial ports (with their stable by-id names,
// whether this user may open them, a USB adapter's latency timer) and ALSA PCM devices.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vela::platform::linux_dev {

struct SerialPortInfo {
  std::string path;         // the /dev/serial/by-id name when there is one, else /dev/ttyXXX
  std::string device;       // the kernel's name: /dev/ttyUSB0
  bool accessible = false;  // this user may open it for reading and writing
  std::optional<int> latency_timer_ms;  // a USB serial adapter's latency timer, when it has one
  std::string latency_timer_file;       // its sysfs file
};

struct PcmInfo {
  std::string name;         // the value after alsa:
  std::string description;  // the first line of ALSA's description
  bool capture = false;
  bool playback = false;
};

// Looks through /dev/serial/by-id, /dev/ttyUSB*, /dev/ttyACM* and the 8250 ports the kernel
// found (/sys/class/tty/ttyS*/type not 0). Opens nothing: opening a port raises DTR and RTS.
std::vector<SerialPortInfo> serial_ports();
// ALSA's list of PCM devices (snd_device_name_hint).
std::vector<PcmInfo> pcm_devices();

}  // namespace vela::platform::linux_dev
