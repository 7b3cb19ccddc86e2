// The options that choose the radio interface: where the receive line comes from (--rx) and
// whether the keying also sounds a tone on the sound card (--tx), with their usage lines.
#pragma once

#include <string>
#include <string_view>

namespace vela::platform::linux_dev {

struct RxChoice {
  enum class Kind {
    kDefault,  // the serial port's DSR with --port, the simulated station without
    kSerial,   // "serial": DSR of the --port device
    kAlsa,     // "audio" (ALSA "default") or "alsa:DEVICE"
    kFile,     // "wav:FILE" (any format libsndfile reads)
    kSim,      // "sim": the simulated meteor-scatter station
  };
  Kind kind = Kind::kDefault;
  std::string name;  // the ALSA device or the file
};

struct TxChoice {
  bool tone = false;   // "audio" or "alsa:DEVICE"
  std::string device;  // the ALSA device of the tone
};

// False with `error` (a French sentence) for a value that names nothing.
bool parse_rx(std::string_view value, RxChoice& out, std::string& error);
bool parse_tx(std::string_view value, TxChoice& out, std::string& error);

// Lines for vela --help.
extern const char kRadioUsage[];

}  // namespace vela::platform::linux_dev
