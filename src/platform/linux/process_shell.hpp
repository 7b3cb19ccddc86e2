// Handing the terminal to a command: the station's screen is suspended, the command runs on
// the real terminal, then the closing line is shown and one key read before the station
// takes the terminal back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/terminal.hpp"
#include "platform/shell.hpp"

namespace vela::platform::linux_dev {

class ProcessShell : public Shell {
 public:
  // The command inherits in_fd and out_fd as its standard input and output (and out_fd as
  // its error output); the closing key is read from in_fd.
  explicit ProcessShell(ScreenHandover& screen, int in_fd = 0, int out_fd = 1)
      : screen_(screen), in_fd_(in_fd), out_fd_(out_fd) {}

  void system(const std::string& command_line, std::string_view closing_line) override;
  void run(const std::vector<std::string>& argv, std::string_view closing_line) override;

 private:
  void hand_over(const std::vector<std::string>& argv, bool through_shell,
                 std::string_view closing_line);
  // Starts argv[0] (looked up in PATH, or in the standard path when PATH is empty) at normal
  // priority and waits for it with SIGINT and SIGQUIT ignored here, so that the terminal's
  // break keys reach the command only; on a stop request the command gets SIGTERM, then
  // SIGKILL after a short grace. Returns the wait status, or -errno when it could not be
  // started.
  int spawn_and_wait(const std::vector<std::string>& argv);
  // One key in raw mode (all the bytes of one key press); false at the end of input.
  bool read_closing_key();
  void say(std::string_view utf8_text);

  ScreenHandover& screen_;
  int in_fd_;
  int out_fd_;
};

}  // namespace vela::platform::linux_dev
