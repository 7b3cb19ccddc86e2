// The simulated tone line: Morse timing of the burst text, and the thread that raises the
// changes on the real clock.
#include "platform/sim/live_tone_line.hpp"

#include <cctype>
#include <cmath>
#include <string_view>

namespace vela::platform::sim {

namespace {

// Letters and figures: '.' dot, '-' dash.
std::string_view code_of(char c) {
  static constexpr std::string_view kLetters[] = {
      ".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",
      ".---", "-.-",  ".-..", "--",   "-.",  "---",  ".--.", "--.-", ".-.",
      "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};
  static constexpr std::string_view kFigures[] = {"-----", ".----", "..---", "...--", "....-",
                                                  ".....", "-....", "--...", "---..", "----."};
  const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u >= 'A' && u <= 'Z') return kLetters[u - 'A'];
  if (u >= '0' && u <= '9') return kFigures[u - '0'];
  return {};
}

}  // namespace

std::vector<Nanos> burst_changes(const ToneBurstScript& script) {
  std::vector<Nanos> changes;
  const double dot_ns = static_cast<double>(script.dot.count());
  const double half_ns = 1e9 / (2.0 * script.tone_hz);
  double units = 0;  // start of the next element, in dots
  bool pending_word_gap = false;
  bool first = true;
  for (char c : script.text) {
    if (c == ' ') {
      pending_word_gap = true;
      continue;
    }
    const std::string_view code = code_of(c);
    if (code.empty()) continue;
    if (!first) units += pending_word_gap ? 6 : 2;  // on top of the 1 dot after each element
    first = false;
    pending_word_gap = false;
    for (char e : code) {
      const double length = e == '-' ? 3 : 1;
      const double t0 = units * dot_ns;
      auto n = static_cast<int64_t>(std::llround(length * dot_ns / half_ns));
      n += n % 2;
      for (int64_t k = 0; k < n; ++k) {
        changes.push_back(Nanos{std::llround(t0 + static_cast<double>(k) * half_ns)});
      }
      units += length + 1;
    }
  }
  return changes;
}

LiveToneLine::LiveToneLine(Clock& clock, ToneBurstScript script)
    : clock_(clock), script_(std::move(script)), burst_(burst_changes(script_)) {
  const Nanos start = clock_.now() + script_.first_burst;
  thread_ = std::thread([this, start] { run(start); });
}

LiveToneLine::~LiveToneLine() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool LiveToneLine::sleep_until(Nanos deadline) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stop_) return false;
    const Nanos left = deadline - clock_.now();
    if (left <= Nanos{0}) return true;
    wake_.wait_for(lock, left);
  }
}

void LiveToneLine::run(Nanos start) {
  for (Nanos burst_start = start;; burst_start += script_.burst_every) {
    for (Nanos offset : burst_) {
      const Nanos when = burst_start + offset;
      if (!sleep_until(when)) return;
      raised_.fetch_add(1);
      // Stamped with the time it was due, as the timer would have latched it.
      deliver(LineChange{true, timer_count_at(when), when});
    }
    if (burst_.empty() && !sleep_until(burst_start + script_.burst_every)) return;
  }
}

}  // namespace vela::platform::sim
