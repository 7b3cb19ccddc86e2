// vela --list: the serial ports and sound devices of this machine, each as the value to give
// --port, --rx or --tx, with what to do about a port this user may not open or a slow adapter.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/device_census.hpp"

namespace vela::app {

// The text that vela --list prints for these devices.
std::string device_list_text(const std::vector<platform::linux_dev::SerialPortInfo>& ports,
                             const std::vector<platform::linux_dev::PcmInfo>& pcms);

// Prints the list for this machine; returns the exit status (0).
int list_devices();

}  // namespace vela::app
