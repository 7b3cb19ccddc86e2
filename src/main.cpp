// The vela program: reads the configuration and the options, answers --help, --version and
// --analyse, otherwise runs the station.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/configuration.hpp"
#include "app/device_list.hpp"
#include "app/options.hpp"
#include "app/run.hpp"
#include "app/sound_analysis.hpp"
#include "platform/station_exit.hpp"

// The checks run in a fixed order: an option error first, then help, version, the device list and
// the sound-file analysis. Only when none of these applies does the station run.
int main(int argc, char** argv) {
  const std::string config =
      vela::app::default_configuration_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  // A configuration path that came back empty is passed on as null, not as an empty string.
  const vela::app::Options options = vela::app::parse_options(
      argc, argv, std::getenv("VELA_PORT"), config.empty() ? nullptr : config.c_str());
  if (!options.error.empty()) {
    std::fprintf(stderr, "vela : %s\n", options.error.c_str());
    // An option error leaves with the device-error exit status, after its message on stderr.
    return vela::platform::kExitDeviceError;
  }
  if (options.help) {
    std::fputs(vela::app::usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", vela::app::kVersion);
    return 0;
  }
  // The listing's own result becomes the exit status, as the analysis's does below.
  if (options.list) return vela::app::list_devices();
  if (!options.analyse.empty()) {
    return vela::app::analyse(options.analyse, options.format, options.analyse_channel,
                              options.plot);
  }
  return vela::app::run(options);
}
