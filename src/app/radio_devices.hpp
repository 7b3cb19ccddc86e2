// Builds the receive lines that come from audio (sound card, sound file, simulated station)
// for the program's start-up; the serial DSR line stays with the serial port.
#pragma once

#include <memory>
#include <string>

#include "app/options.hpp"
#include "platform/clock.hpp"
#include "platform/common/audio_receive_line.hpp"
#include "platform/sim/sim_meteor_station.hpp"

namespace vela::app {

// The sky heard without hardware: a distant station sending "QQ1QQ QQ0QQ 26 26" at 1000 letters
// a minute in the station's own Morse, through random pings drawn from `seed`.
platform::sim::MeteorScript simulated_sky(uint32_t seed);

// For kAlsa, kFile and kSim (kDefault counts as kSim here). On failure returns null and
// `sentence` says, in French, which device or file and what to do.
std::unique_ptr<platform::AudioReceiveLine> open_audio_receive_line(const RxChoice& choice,
                                                                    platform::Clock& clock,
                                                                    std::string& sentence);

}  // namespace vela::app
