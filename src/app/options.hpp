// The program's options: one parser for the whole command line (GNU style through getopt_long),
// the values of --rx and --tx, the usage text and the version.
#pragma once

#include <string>
#include <string_view>

#include "app/sound_analysis.hpp"
#include "platform/linux/sound_file_source.hpp"

namespace vela::app {

inline constexpr char kVersion[] = "VELA 3.0";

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
  // Which channel of a file is heard: "wav:FILE:left", ":right" or ":mix" (the default).
  platform::linux_dev::ChannelUse channel = platform::linux_dev::ChannelUse::kMix;
};

struct TxChoice {
  bool tone = false;   // "audio" or "alsa:DEVICE"
  std::string device;  // the ALSA device of the tone
};

struct Options {
  std::string port;  // empty: simulated devices
  std::string trace_keying;
  RxChoice rx;
  TxChoice tx;
  std::string analyse;
  platform::linux_dev::ChannelUse analyse_channel = platform::linux_dev::ChannelUse::kMix;
  AnalysisFormat format = AnalysisFormat::kText;  // --format text|tsv
  bool help = false;
  bool version = false;
  std::string error;  // a French sentence when the command line is wrong
};

// The whole command line; `env_port` is VELA_PORT (null when unset), which --port overrides and
// --sim clears.
Options parse_options(int argc, char** argv, const char* env_port);

// False with `error` (a French sentence) for a value that names nothing.
bool parse_rx(std::string_view value, RxChoice& out, std::string& error);
bool parse_tx(std::string_view value, TxChoice& out, std::string& error);

// The text of vela --help.
std::string usage();

}  // namespace vela::app
