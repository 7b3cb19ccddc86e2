// The set of services the station runs on: one of each, real (linux/) or simulated (sim/).
#pragma once

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/keyboard.hpp"
#include "platform/line_input.hpp"
#include "platform/modem_control.hpp"
#include "platform/receive_line.hpp"
#include "platform/received_sound.hpp"
#include "platform/shell.hpp"
#include "platform/speaker.hpp"

namespace vela::platform {

struct Devices {
  Console& console;
  Keyboard& keyboard;
  LineInput& input;
  ModemControl& port;
  ReceiveLine& rx;
  Speaker& speaker;
  Clock& clock;
  Shell& shell;
  // The sound behind the receive line, for sound sources; null for the port's DSR line.
  ReceivedSound* sound = nullptr;
};

}  // namespace vela::platform
