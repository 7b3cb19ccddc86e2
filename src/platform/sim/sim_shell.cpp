// The recording shell.
#include "platform/sim/sim_shell.hpp"

namespace vela::platform::sim {

// Both calls record what they were given, leaving the other form empty, and then end the same way
// as the real shell on the terminal.
void SimShell::system(const std::string& command_line, std::string_view closing_line) {
  calls_.push_back({true, command_line, {}});
  close(closing_line);
}

void SimShell::run(const std::vector<std::string>& argv, std::string_view closing_line) {
  calls_.push_back({false, {}, argv});
  close(closing_line);
}

// The closing line is written before the key is read, so the console shows it while the shell
// waits for the closing key.
void SimShell::close(std::string_view closing_line) {
  console_.write(closing_line);
  keyboard_.getch();
}

}  // namespace vela::platform::sim
