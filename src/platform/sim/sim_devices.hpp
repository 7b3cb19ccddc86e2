// A complete set of simulated devices on virtual time, for tests: build it, hand devices() to
// a Station, drive the keyboard and the receive line, read the screen, the keying line and the
// speaker.
#pragma once

#include "platform/console.hpp"
#include "platform/devices.hpp"
#include "platform/line_input.hpp"
#include "platform/sim/sim_keyboard.hpp"
#include "platform/sim/sim_modem_control.hpp"
#include "platform/sim/sim_receive_line.hpp"
#include "platform/sim/sim_shell.hpp"
#include "platform/sim/sim_speaker.hpp"
#include "platform/sim/virtual_clock.hpp"

namespace vela::platform::sim {

struct SimDevices {
  explicit SimDevices(TimeOfDay start = TimeOfDay{0, 10, 0, 0}, Date date = Date{1996, 5, 3})
      : clock(start, date) {}
  SimDevices(const SimDevices&) = delete;
  SimDevices& operator=(const SimDevices&) = delete;

  Devices devices() { return Devices{console, keyboard, input, port, rx, speaker, clock, shell}; }

  VirtualClock clock;
  Console console;
  SimKeyboard keyboard{clock};
  LineInput input{keyboard, console};
  SimModemControl port{clock};
  SimReceiveLine rx{clock};
  SimSpeaker speaker{clock};
  SimShell shell{console, keyboard};
};

}  // namespace vela::platform::sim
