// A keyboard driven by the test: keys pressed now or at virtual times, shift keys held over
// intervals. Reading past the last key ends the input, as a closed terminal does.
#pragma once

#include <deque>
#include <set>
#include <string_view>

#include "platform/keyboard.hpp"
#include "platform/sim/virtual_clock.hpp"

namespace vela::platform::sim {

inline constexpr Nanos kIdleQuantum = std::chrono::milliseconds{10};

class SimKeyboard : public Keyboard {
 public:
  explicit SimKeyboard(VirtualClock& clock) : clock_(clock) {}

  bool kbhit() override { return !buffer_.empty(); }
  int getch() override;
  Shifts shifts() override { return shifts_; }
  void idle() override;
  void ignore_break_keys() override { break_keys_ignored_ = true; }

  // Keys into the buffer now: each byte of `keys` is one key code.
  void type(std::string_view keys);
  void press(int code) { buffer_.push_back(code & 0xFF); }
  // Keys into the buffer when virtual time reaches `when`.
  void type_at(Nanos when, std::string_view keys);
  void press_at(Nanos when, int code);
  void shifts_at(Nanos when, Shifts held);

  size_t waiting() const { return buffer_.size(); }
  bool break_keys_ignored() const { return break_keys_ignored_; }

 private:
  // The next time a scheduled key arrives, if any is still to come.
  bool next_key_time(Nanos& when) const;

  VirtualClock& clock_;
  std::deque<int> buffer_;
  std::multiset<Nanos> scheduled_;
  Shifts shifts_;
  bool break_keys_ignored_ = false;
};

}  // namespace vela::platform::sim
