// Lists the serial ports from /dev and /sys without opening them, and the ALSA PCM devices from
// ALSA's name hints.
#include "platform/linux/device_census.hpp"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace vela::platform::linux_dev {

namespace fs = std::filesystem;

namespace {

// Reads one integer from the start of a text file; a missing file or a non-numeric start gives
// nullopt.
std::optional<int> read_number(const fs::path& file) {
  std::ifstream in(file);
  int n = 0;
  if (in >> n) return n;
  return std::nullopt;
}

// Copies one ALSA hint field into a string and frees ALSA's copy; an absent field gives an empty
// string.
std::string hint(void* h, const char* what) {
  char* text = snd_device_name_get_hint(h, what);
  if (text == nullptr) return {};
  std::string s(text);
  free(text);  // NOLINT: ALSA's strings are malloc'd
  return s;
}

}  // namespace

std::vector<SerialPortInfo> serial_ports() {
  std::error_code ec;
  std::map<std::string, std::string> by_id;  // kernel device -> by-id name
  // Maps each by-id link's resolved target, such as /dev/ttyUSB0, to the link itself, so a port
  // can be shown under its stable name; a missing directory leaves the map empty.
  for (const auto& e : fs::directory_iterator("/dev/serial/by-id", ec)) {
    const fs::path target = fs::canonical(e.path(), ec);
    if (!ec) by_id[target.string()] = e.path().string();
  }
  std::vector<std::string> devices;
  for (const auto& e : fs::directory_iterator("/dev", ec)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("ttyUSB") || name.starts_with("ttyACM")) {
      devices.push_back(e.path().string());
    } else if (name.starts_with("ttyS")) {
      // Only ttyS ports whose sysfs type is readable and nonzero are listed.
      const auto type = read_number(fs::path("/sys/class/tty") / name / "type");
      if (type && *type != 0) devices.push_back(e.path().string());
    }
  }
  // Sorted as strings, so /dev/ttyS10 comes before /dev/ttyS2.
  std::sort(devices.begin(), devices.end());
  std::vector<SerialPortInfo> ports;
  for (const std::string& device : devices) {
    SerialPortInfo p;
    p.device = device;
    const auto id = by_id.find(device);
    p.path = id != by_id.end() ? id->second : device;
    // Checks read and write permission for this user without opening the port.
    p.accessible = access(device.c_str(), R_OK | W_OK) == 0;
    // For a port without this file, read_number gives nullopt and latency_timer_file stays empty.
    const fs::path timer =
        fs::path("/sys/bus/usb-serial/devices") / fs::path(device).filename() / "latency_timer";
    p.latency_timer_ms = read_number(timer);
    if (p.latency_timer_ms) p.latency_timer_file = timer.string();
    ports.push_back(std::move(p));
  }
  return ports;
}

std::vector<PcmInfo> pcm_devices() {
  std::vector<PcmInfo> list;
  void** hints = nullptr;
  // Card -1 asks for hints from all cards; if the call fails, the list is returned empty.
  if (snd_device_name_hint(-1, "pcm", &hints) != 0 || hints == nullptr) return list;
  for (void** h = hints; *h != nullptr; ++h) {
    PcmInfo p;
    p.name = hint(*h, "NAME");
    // Skips hints without a name and the "null" device.
    if (p.name.empty() || p.name == "null") continue;
    const std::string description = hint(*h, "DESC");
    p.description = description.substr(0, description.find('\n'));
    const std::string io = hint(*h, "IOID");  // empty: both ways
    p.capture = io.empty() || io == "Input";
    p.playback = io.empty() || io == "Output";
    list.push_back(std::move(p));
  }
  // Freed only after every hint string has been copied out.
  snd_device_name_free_hint(hints);
  return list;
}

}  // namespace vela::platform::linux_dev
