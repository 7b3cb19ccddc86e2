// The real terminal through ncursesw: start-up checks, painting the screen model (CP437 to
// Unicode, DOS colours), window-size changes, and handing the terminal over to a command.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.hpp"

namespace vela::platform::linux_dev {

// Lending the terminal to another program and taking it back.
class ScreenHandover {
 public:
  virtual ~ScreenHandover() = default;
  // The terminal in the input modes it had before the station started (cooked, echo), still
  // showing the station's screen as it stands (a cleared screen and the line typed), the
  // cursor where the station left it: the command's output goes on below.
  virtual void suspend() = 0;
  // The station's modes back; the next paint redraws the whole screen.
  virtual void resume() = 0;
};

class Terminal : public ScreenHandover {
 public:
  // One sentence saying why the station cannot run on these descriptors (not a terminal, a
  // terminal type unknown or without cursor addressing, or smaller than 80 x 25), or an empty
  // string when it can.
  static std::string check(int in_fd, int out_fd);

  // Takes over the terminal on standard input and output to show `console`, and sets its
  // title. Throws std::runtime_error with a sentence when the terminal cannot be driven.
  Terminal(const Console& console, std::string_view title);
  // Gives the terminal back and leaves the last screen on it, as text below which the shell
  // goes on.
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Paints the model if it changed since the last paint (or after a resize or a hand-over).
  // While the window is smaller than 80 x 25 a one-line notice stands in for the screen.
  void paint();
  void suspend() override;
  void resume() override;
  bool too_small() const { return too_small_; }

 private:
  void handle_resize();
  // The painted screen as text with its colours, for the normal screen after the run.
  std::string screen_copy() const;
  short pair_for(uint8_t fg, uint8_t bg, bool& bold);

  struct Curses;
  const Console& console_;
  std::unique_ptr<Curses> curses_;
  std::array<Cell, kScreenWidth * kScreenHeight> shown_{};
  bool full_repaint_ = true;
  bool too_small_ = false;
  bool suspended_ = false;
  bool painted_ = false;  // the screen was shown at least once
  uint64_t painted_generation_ = 0;
  bool sixteen_colours_ = false;
  bool colours_ = false;
  std::array<short, 256> pairs_{};  // colour pair of each fg/bg combination, 0 = not made yet
  short next_pair_ = 1;
};

}  // namespace vela::platform::linux_dev
