// The test-driven keyboard: a buffer of key codes fed now or at virtual times.
#include "platform/sim/sim_keyboard.hpp"

#include <algorithm>

#include "platform/station_exit.hpp"

namespace vela::platform::sim {

int SimKeyboard::getch() {
  // Virtual time is advanced until a scheduled key's callback fills the buffer.
  while (buffer_.empty()) {
    Nanos when;
    if (next_key_time(when)) {
      clock_.wait_until(when);
    } else if (auto stop = clock_.stop_time()) {
      clock_.wait_until(*stop);
    } else {
      // No key scheduled and no stop time: input ends, as on a closed terminal.
      throw StationExit{kExitEndOfInput, "fin des touches"};
    }
  }
  const int code = buffer_.front();
  buffer_.pop_front();
  return code;
}

void SimKeyboard::idle() {
  if (!buffer_.empty()) return;
  Nanos when;
  const bool more = next_key_time(when);
  if (!more && !clock_.stop_time()) throw StationExit{kExitEndOfInput, "fin des touches"};
  // Idle advances at most kIdleQuantum, less when a key is due sooner: now 0 with a key at 4 ms
  // waits only to 4 ms.
  Nanos target = clock_.now() + kIdleQuantum;
  if (more) target = std::min(target, when);
  clock_.wait_until(target);
}

void SimKeyboard::type(std::string_view keys) {
  for (char c : keys) press(static_cast<uint8_t>(c));
}

void SimKeyboard::type_at(Nanos when, std::string_view keys) {
  for (char c : keys) press_at(when, static_cast<uint8_t>(c));
}

void SimKeyboard::press_at(Nanos when, int code) {
  // A multiset keeps several keys at one time; erasing through find removes just one entry.
  scheduled_.insert(when);
  clock_.at(when, [this, when, code] {
    scheduled_.erase(scheduled_.find(when));
    press(code);
  });
}

void SimKeyboard::shifts_at(Nanos when, Shifts held) {
  // Shift changes are not in scheduled_, so they never keep getch or idle waiting.
  clock_.at(when, [this, held] { shifts_ = held; });
}

bool SimKeyboard::next_key_time(Nanos& when) const {
  if (scheduled_.empty()) return false;
  when = *scheduled_.begin();
  return true;
}

}  // namespace vela::platform::sim
