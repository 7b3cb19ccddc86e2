// The folder of the data the station keeps (the pings log, recordings): $XDG_DATA_HOME/vela,
// else ~/.local/share/vela.
#pragma once

#include <string>

namespace vela::app {

// Empty when neither XDG_DATA_HOME nor HOME is set.
std::string data_folder();

}  // namespace vela::app
