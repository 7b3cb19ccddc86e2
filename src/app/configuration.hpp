// The configuration file: where it is looked for, and reading its "key = value" lines into
// the settings through the same path as the long options.
#pragma once

#include <string>

#include "app/options.hpp"

namespace vela::app {

// $XDG_CONFIG_HOME/vela/vela.conf, else ~/.config/vela/vela.conf; empty without either
// variable.
std::string default_configuration_path(const char* xdg_config_home, const char* home);

// Reads `path` into `o`, line by line, each key through apply_setting. Returns "" or one
// sentence naming the file, the line and the key, what is wrong and a good example. A missing
// file is an error only when `must_exist` (named by --config).
std::string read_configuration(const std::string& path, bool must_exist, Options& o);

}  // namespace vela::app
