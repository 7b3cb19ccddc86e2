// Handing the terminal over to another program for one command: the command runs on the real
// terminal, then the closing line is printed and one key is read and discarded before the
// station takes the terminal back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vela::platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the operator's own command line through /bin/sh. The command line and the words of
  // run() are in the system's UTF-8; the closing line is screen text (code page 437).
  virtual void system(const std::string& command_line, std::string_view closing_line) = 0;
  // Runs a program without a shell: argv[0] is looked up in PATH, the other words are passed
  // as they are, so operator text in them is data.
  virtual void run(const std::vector<std::string>& argv, std::string_view closing_line) = 0;
};

}  // namespace vela::platform
