// Terminal key reading: ppoll() on standard input and the signal wake-up pipe, a decoded key
// queue, and the shift state from the Linux console or from arrows.
#include "platform/linux/terminal_keyboard.hpp"

#include <linux/tiocl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/linux_clock.hpp"
#include "platform/linux/signals.hpp"
#include "platform/linux/stop_request.hpp"
#include "platform/station_exit.hpp"

namespace vela::platform::linux_dev {

namespace {

// The Linux console's shift state (TIOCLINUX subcode 6): a mask of KG_* bits, or -1 when the
// terminal is not a Linux virtual console.
int console_shift_state(int fd) {
  char arg = TIOCL_GETSHIFTSTATE;
  if (::ioctl(fd, TIOCLINUX, &arg) != 0) return -1;
  return static_cast<unsigned char>(arg);
}

constexpr int kShiftLBit = 1 << 4;  // KG_SHIFTL
constexpr int kShiftRBit = 1 << 5;  // KG_SHIFTR

}  // namespace

TerminalKeyboard::TerminalKeyboard(std::function<void()> paint, int in_fd)
    : paint_(std::move(paint)), in_fd_(in_fd) {
  linux_console_ = console_shift_state(in_fd_) >= 0;
}

Nanos TerminalKeyboard::now() {
  return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

Nanos TerminalKeyboard::to_next_step() {
  return to_next_wall_step(kRefreshStep) + kPastStep;
}

void TerminalKeyboard::take_decoded(Nanos at) {
  for (DecodedKey& key : decoder_.take()) {
    if (key.paste != DecodedKey::Paste::kNone) {
      in_paste_ = key.paste == DecodedKey::Paste::kStart;
      paste_taken_ = in_paste_ && prompts_open_ > 0;
      continue;
    }
    if (in_paste_) {
      // A paste gives a prompt its first line, line end included, and nothing more.
      if (!paste_taken_) continue;
      if (key.codes.size() == 1 && (key.codes[0] == kEnter || key.codes[0] == '\n')) {
        paste_taken_ = false;
      }
      for (int code : key.codes) queue_.push_back(code);
      continue;
    }
    if (key.arrow != DecodedKey::Arrow::kNone) {
      // A Left or Right arrow stands for a held shift, never for a key.
      arrows_.arrow(key.arrow == DecodedKey::Arrow::kLeft ? ArrowShifts::Side::kLeft
                                                          : ArrowShifts::Side::kRight,
                    at);
      continue;
    }
    for (int code : key.codes) queue_.push_back(code);
  }
}

void TerminalKeyboard::line_wanted(bool wanted) {
  prompts_open_ += wanted ? 1 : -1;
  if (prompts_open_ == 0 && in_paste_) drop_rest_of_paste();
}

void TerminalKeyboard::drop_rest_of_paste() {
  // A terminal that never sends the paste's end mark: the paste ends after this much silence.
  constexpr int kPasteSilenceMillis = 200;
  while (in_paste_ && !end_of_input_ && stop_requested() == 0) {
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    const int ready = ::poll(fds, wake_fd() >= 0 ? 2 : 1, kPasteSilenceMillis);
    if (ready == 0) {
      in_paste_ = false;
      break;
    }
    if (ready < 0) continue;  // EINTR: look at the stop request again
    if (fds[1].revents & POLLIN) drain_wake();
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
    if (n > 0) {
      last_byte_ = now();
      decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)));
      take_decoded(last_byte_);  // keys after the end mark are kept
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      end_of_input_ = true;
    }
  }
}

void TerminalKeyboard::pump(Nanos timeout) {
  waited_ = false;
  throw_if_stop_requested();
  if (decoder_.escape_pending()) {
    // Bound the wait so that a lone Escape is seen as a key in time.
    const Nanos bound = std::max(Nanos{0}, last_byte_ + kEscapeWait - now());
    if (timeout < Nanos{0} || timeout > bound) timeout = bound;
  }
  if (!end_of_input_) {
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    // ppoll, not poll: a wait to the nanosecond, so that the waiting loops wake just past the
    // clock's next refresh step, not up to a millisecond later.
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(timeout.count() / 1'000'000'000);
    wait.tv_nsec = static_cast<long>(timeout.count() % 1'000'000'000);
    const int ready =
        ::ppoll(fds, wake_fd() >= 0 ? 2 : 1, timeout < Nanos{0} ? nullptr : &wait, nullptr);
    if (ready > 0 && (fds[1].revents & POLLIN)) drain_wake();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[256];
      const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
      if (n > 0) {
        last_byte_ = now();
        decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        end_of_input_ = true;  // the terminal was closed (EOF or EIO)
      }
    }
  }
  throw_if_stop_requested();
  if (decoder_.escape_pending() && (end_of_input_ || now() - last_byte_ >= kEscapeWait)) {
    decoder_.flush();
  }
  take_decoded(last_byte_);
  last_pump_ = now();
  if (end_of_input_ && queue_.empty()) {
    // Keys read before the end are still served; only then does the run end.
    throw StationExit{kExitEndOfInput,
                      "le terminal a été fermé (fin de l'entrée clavier) : émetteur relâché"};
  }
}

bool TerminalKeyboard::kbhit() {
  paint_();
  // Read even when a key already waits: shift arrows behind it must still be seen. Right after
  // an idle() wait has read the terminal (the waiting loops wait, then ask at once), the read
  // is not repeated: a key arriving in between wakes the next wait at once, and a second poll
  // a few microseconds after the first was a third of what the menu's waiting loop cost.
  const bool just_waited = waited_ && now() - last_pump_ < kPumpGap;
  if (!just_waited) pump(Nanos{0});
  return !queue_.empty();
}

int TerminalKeyboard::getch() {
  paint_();
  while (queue_.empty()) {
    pump(Nanos{-1});
    paint_();  // a resize or a sequence flush woke the wait: keep the screen current
  }
  const int code = queue_.front();
  queue_.pop_front();
  return code;
}

void TerminalKeyboard::idle() {
  paint_();
  if (queue_.empty()) {
    pump(to_next_step());
    waited_ = true;
  }
}

Shifts TerminalKeyboard::shifts() {
  pump(Nanos{0});  // the arrows that stand for shifts may be waiting unread
  Shifts held = arrows_.held(now());
  if (linux_console_) {
    const int state = console_shift_state(in_fd_);
    // Only a keymap with the ShiftL and ShiftR modifiers tells the two shift keys apart; the
    // usual ones report either key as a plain Shift, and a side is never guessed from that
    // (the arrows still work).
    if (state >= 0) {
      held.left = held.left || (state & kShiftLBit);
      held.right = held.right || (state & kShiftRBit);
    }
  }
  return held;
}

void TerminalKeyboard::ignore_break_keys() {
  ignore_interrupt_signal();
}

}  // namespace vela::platform::linux_dev
