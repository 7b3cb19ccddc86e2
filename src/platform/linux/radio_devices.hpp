// Builds the receive lines that come from audio (sound card, sound file, simulated station)
// for the program's start-up; the serial DSR line stays with the serial port.
#pragma once

#include <memory>
#include <string>

#include "platform/audio_receive_line.hpp"
#include "platform/clock.hpp"
#include "platform/linux/radio_options.hpp"

namespace vela::platform::linux_dev {

// For kAlsa, kFile and kSim (kDefault counts as kSim here). On failure returns null and
// `sentence` says, in French, which device or file and what to do.
std::unique_ptr<AudioReceiveLine> open_audio_receive_line(const RxChoice& choice, Clock& clock,
                                                          std::string& sentence);

}  // namespace vela::platform::linux_dev
