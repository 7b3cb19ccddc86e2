// The text of vela --list, from the census of the serial ports and the ALSA PCM devices.
#include "app/device_list.hpp"

#include <cstdio>

namespace vela::app {

namespace linux_dev = platform::linux_dev;

// Ports come first, then the capture cards, then the playback cards; an empty list gives a hint
// line in place of its entries.
std::string device_list_text(const std::vector<linux_dev::SerialPortInfo>& ports,
                             const std::vector<linux_dev::PcmInfo>& pcms) {
  std::string out = "Ports série (--port) :\n";
  if (ports.empty()) out += "  aucun port série trouvé (adaptateur USB branché ?)\n";
  for (const auto& p : ports) {
    out += "  --port " + p.path;
    // The device is added in parentheses only when it differs from the path given to --port.
    if (p.path != p.device) out += "  (" + p.device + ")";
    out += p.accessible ? "\n"
                        : "\n    pas le droit de l'ouvrir : sudo usermod -aG dialout $USER, puis "
                          "reconnectez-vous\n";
    // The advice appears only when the adapter's latency timer is known and above 1 ms.
    if (p.latency_timer_ms && *p.latency_timer_ms > 1) {
      const std::string ms = std::to_string(*p.latency_timer_ms);
      out += "    latency_timer " + ms +
             " ms : l'adaptateur ne signale les changements de DSR que toutes les " + ms +
             " ms, la réception sur DSR les reçoit par paquets et perd la forme du signal ; "
             "mettez-le à 1 : echo 1 | sudo tee " +
             p.latency_timer_file +
             ", ou pour toujours une règle udev : ACTION==\"add\", SUBSYSTEM==\"usb-serial\", "
             "ATTR{latency_timer}=\"1\"\n";
    }
  }
  // Takes a pointer to a PcmInfo flag, so one loop lists the capture cards and then the playback
  // cards.
  const auto sound = [&pcms, &out](const char* title, bool linux_dev::PcmInfo::*way,
                                   const char* option) {
    out += title;
    bool any = false;
    for (const auto& p : pcms) {
      if (!(p.*way)) continue;
      out += std::string("  ") + option + " alsa:" + p.name + "  " + p.description + "\n";
      any = true;
    }
    // Printed when no device has the flag, including when pcms is empty.
    if (!any) out += "  aucune carte son trouvée (aplay -l les montre)\n";
  };
  sound("Cartes son en capture (--rx) :\n", &linux_dev::PcmInfo::capture, "--rx");
  sound("Cartes son en lecture (--tx, speaker) :\n", &linux_dev::PcmInfo::playback, "--tx");
  return out;
}

// Always returns 0, whatever the census found.
int list_devices() {
  std::fputs(device_list_text(linux_dev::serial_ports(), linux_dev::pcm_devices()).c_str(), stdout);
  return 0;
}

}  // namespace vela::app
