// Keyboard services as a DOS program sees them: a key-waiting test that never consumes, a key
// read with the 0-then-scan-code convention, the shift states, and the pacing of waiting loops.
#pragma once

namespace vela::platform {

struct Shifts {
  bool left = false;
  bool right = false;
};

// Key codes that the station compares with.
inline constexpr int kEnter = 13;
inline constexpr int kBackspace = 8;
inline constexpr int kEscape = 27;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Non-zero when a key waits in the keyboard buffer. Never waits, never consumes.
  virtual bool kbhit() = 0;
  // Waits for a key and returns its code (0 to 255); a key without a character code comes as
  // 0, then its scan code at the next read. Throws StationExit at the end of input.
  virtual int getch() = 0;
  // Which shift keys are held now (or what stands for them on this terminal).
  virtual Shifts shifts() = 0;
  // One pass of a waiting loop: returns when a key arrives or at the clock's next refresh step
  // (tens of milliseconds, whole seconds included), so that the loops that refresh the clock
  // while they wait for a key show a new time at every pass and do not burn a core.
  virtual void idle() = 0;
  // From now on the console's break keys (Ctrl-C, Ctrl-Break) are ignored.
  virtual void ignore_break_keys() = 0;
  // Whether a prompt is open (a line is wanted, the wait for its first key included); calls
  // nest, each true undone by one false. Text pasted on a terminal that marks its pastes is
  // taken only while a prompt is open, and only up to its first line end: the rest of the paste
  // is dropped, and a paste outside a prompt is dropped whole, so that pasted text never becomes
  // command keys. A keyboard whose keys are all typed ignores it.
  virtual void line_wanted(bool) {}
};

// A prompt open for the life of this object (see Keyboard::line_wanted).
class PromptOpen {
 public:
  explicit PromptOpen(Keyboard& keyboard) : keyboard_(keyboard) { keyboard_.line_wanted(true); }
  ~PromptOpen() { keyboard_.line_wanted(false); }
  PromptOpen(const PromptOpen&) = delete;
  PromptOpen& operator=(const PromptOpen&) = delete;

 private:
  Keyboard& keyboard_;
};

}  // namespace vela::platform
