// A shell that runs nothing: it records each command, prints the closing line on the console
// and reads the closing key, as the real one does on the terminal.
#pragma once

#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/keyboard.hpp"
#include "platform/shell.hpp"

namespace vela::platform::sim {

struct ShellCall {
  bool through_shell;             // system(): the line goes to /bin/sh
  std::string line;               // the command line (system)
  std::vector<std::string> argv;  // the program and its arguments (run)
};

class SimShell : public Shell {
 public:
  SimShell(Console& console, Keyboard& keyboard) : console_(console), keyboard_(keyboard) {}
  void system(const std::string& command_line, std::string_view closing_line) override;
  void run(const std::vector<std::string>& argv, std::string_view closing_line) override;
  const std::vector<ShellCall>& calls() const { return calls_; }

 private:
  void close(std::string_view closing_line);

  Console& console_;
  Keyboard& keyboard_;
  std::vector<ShellCall> calls_;
};

}  // namespace vela::platform::sim
