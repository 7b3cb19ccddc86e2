// The keyboard on the real terminal: reads what the terminal sends without ever blocking the
// key-waiting test, decodes it into DOS key codes, and paints the screen before each wait.
#pragma once

#include <chrono>
#include <deque>
#include <functional>

#include "platform/console.hpp"
#include "platform/keyboard.hpp"
#include "platform/linux/arrow_shifts.hpp"
#include "platform/linux/key_decoder.hpp"

namespace vela::platform::linux_dev {

class TerminalKeyboard : public Keyboard {
 public:
  // How long a lone Escape byte waits for the rest of a sequence before it counts as the
  // Escape key.
  static constexpr Nanos kEscapeWait = std::chrono::milliseconds{50};
  // One idle() pass ends at the system clock's next refresh step, this much past it so that
  // the time read then is the step's. The steps fall every 40 ms from each whole second, so a
  // transmit window (its bounds are whole seconds) opens on a refresh, never between two. The
  // clock on screen shows hundredths: refreshed 25 times a second they advance by four, as
  // fast as the eye or a terminal's frames follow, for a quarter of the wake-ups and writes
  // that a refresh every hundredth would cost an idle station. A simulated station's sound
  // blocks end on these steps too (Clock::next_wall_step): one wake-up serves both.
  static constexpr Nanos kRefreshStep = std::chrono::milliseconds{40};
  static constexpr Nanos kPastStep = std::chrono::microseconds{50};
  // Right after an idle() wait, kbhit() reads the terminal again only this long after it.
  static constexpr Nanos kPumpGap = std::chrono::microseconds{500};

  // `paint` draws the console model on the terminal (called before every wait and by kbhit);
  // keys are read from `in_fd`.
  TerminalKeyboard(std::function<void()> paint, int in_fd);

  bool kbhit() override;
  int getch() override;
  Shifts shifts() override;
  void idle() override;
  void ignore_break_keys() override;
  // When the last prompt closes in the middle of a paste, the rest of the paste is read and
  // dropped at once: what runs next (a command reading its closing key straight from the
  // terminal) must not take it as keys.
  void line_wanted(bool wanted) override;

 private:
  // Reads what is pending, waiting at most `timeout` for something to arrive (negative: until
  // something does). Throws StationExit on a stop request, and at the end of input when no
  // key is left in the queue.
  void pump(Nanos timeout);
  void take_decoded(Nanos now);
  // Reads and drops the rest of a paste; never throws (called when a prompt closes).
  void drop_rest_of_paste();
  static Nanos now();
  // From now to just past the system clock's next refresh step.
  static Nanos to_next_step();

  std::function<void()> paint_;
  int in_fd_;
  KeyDecoder decoder_;
  ArrowShifts arrows_;
  std::deque<int> queue_;
  Nanos last_byte_{0};
  Nanos last_pump_{0};   // when the last read of the terminal ended
  bool waited_ = false;  // that read was idle()'s wait
  bool end_of_input_ = false;
  bool linux_console_ = false;
  int prompts_open_ = 0;      // while above 0, a paste may give a prompt its first line
  bool in_paste_ = false;     // between the terminal's paste marks
  bool paste_taken_ = false;  // the paste's keys go to the queue (until its first line end)
};

}  // namespace vela::platform::linux_dev
