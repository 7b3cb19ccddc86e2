// The program's settings: one parser for the command line (GNU style through getopt_long) and
// the configuration file, the values of --rx and --tx, the usage text and the version.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "app/recording_files.hpp"
#include "app/sound_analysis.hpp"
#include "platform/common/keying_lines.hpp"
#include "platform/linux/sound_file_source.hpp"
#include "station/reglages.hpp"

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
  int tone_hz = 1000;
  int level_db = -9;  // dBFS of the tone's peak
};

struct Options {
  std::string port;  // empty: simulated devices
  std::string trace_keying;
  RxChoice rx;
  TxChoice tx;
  std::string analyse;
  platform::linux_dev::ChannelUse analyse_channel = platform::linux_dev::ChannelUse::kMix;
  AnalysisFormat format = AnalysisFormat::kText;  // --format text|tsv
  std::string plot;  // --plot IMAGE.png: the pictures of the bursts of --analyse
  bool help = false;
  bool version = false;
  bool list = false;
  std::string config;  // the configuration file read, empty when none
  // Identity, message templates and PTT timing, handed to the station as they are.
  Reglages station;
  platform::PortLine key = platform::PortLine::dtr;
  platform::PortLine ptt = platform::PortLine::none;
  std::string speaker = "default";  // the ALSA device of the live echo and the playback
  bool clock_utc = false;
  // What is saved of the receptions, where, in what format, up to what size.
  RecordingSettings recording;
  std::string error;  // a French sentence when a setting is wrong
  // Where each setting was last given ("vela.conf, ligne 3" or "--call"), for the sentences
  // of the checks that look at several settings together.
  std::map<std::string, std::string> origin;
};

// The settings in order: defaults, then the configuration file (--config FILE, else
// `default_config` when that file exists; null: none), then `env_port` (VELA_PORT, null when
// unset), then the command line. --sim clears the port.
Options parse_options(int argc, char** argv, const char* env_port,
                      const char* default_config = nullptr);

// One setting by its name (the long option's, "-" and "_" alike) from the configuration file.
// False with `error` for an unknown name, a setting that has no place in a file, or a bad value.
bool apply_setting(Options& o, std::string_view name, std::string_view value, std::string& error);

// False with `error` (a French sentence) for a value that names nothing.
bool parse_rx(std::string_view value, RxChoice& out, std::string& error);
bool parse_tx(std::string_view value, TxChoice& out, std::string& error);

// The text of vela --help.
std::string usage();

}  // namespace vela::app
