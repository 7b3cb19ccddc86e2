// Turns the bytes a terminal sends for the keyboard into the key codes a DOS program reads:
// CP437 bytes for characters, 0 then the PC scan code for function and cursor keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vela::platform::linux_dev {

// PC scan codes of the keys without a character code.
namespace scan {
inline constexpr int kF1 = 0x3B;  // F1-F10 are 0x3B-0x44
inline constexpr int kF11 = 0x85;
inline constexpr int kF12 = 0x86;
inline constexpr int kHome = 0x47;
inline constexpr int kUp = 0x48;
inline constexpr int kPgUp = 0x49;
inline constexpr int kLeft = 0x4B;
inline constexpr int kCentre = 0x4C;
inline constexpr int kRight = 0x4D;
inline constexpr int kEnd = 0x4F;
inline constexpr int kDown = 0x50;
inline constexpr int kPgDn = 0x51;
inline constexpr int kIns = 0x52;
inline constexpr int kDel = 0x53;
inline constexpr int kBackTab = 0x0F;
}  // namespace scan

// One decoded key. `codes` is what getch returns for it, one or two values (0 then a scan
// code). Left and Right arrows (with or without a modifier) are marked, because they stand
// for the shift keys instead of being keys.
struct DecodedKey {
  enum class Arrow : uint8_t { kNone, kLeft, kRight };
  // The bracketed-paste marks (ESC [ 200 ~ and ESC [ 201 ~): no codes, only the mark.
  enum class Paste : uint8_t { kNone, kStart, kEnd };
  std::vector<int> codes;
  Arrow arrow = Arrow::kNone;
  Paste paste = Paste::kNone;
  bool operator==(const DecodedKey&) const = default;
};

// A byte-driven state machine: feed() bytes as they arrive, take() the keys decoded so far.
// An Escape byte may begin a sequence, so a lone Escape stays pending until more bytes show
// what it was, or until the caller decides no more are coming and calls flush().
class KeyDecoder {
 public:
  void feed(std::string_view bytes);
  void feed(uint8_t byte);
  // Ends whatever is pending: a lone Escape becomes the Escape key, an unfinished sequence
  // becomes Escape followed by its characters, an unfinished UTF-8 character is dropped.
  void flush();
  // True while an Escape or a sequence begun by one waits for more bytes.
  bool escape_pending() const { return state_ != State::kGround && state_ != State::kUtf8; }
  // True when no key is half read.
  bool idle() const { return state_ == State::kGround; }
  std::vector<DecodedKey> take();

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi, kCsiBracket, kSs3, kUtf8 };

  void ground(uint8_t byte);
  void csi_final(uint8_t final_byte);
  void ss3_final(uint8_t final_byte);
  void emit(int code) { keys_.push_back(DecodedKey{{code}}); }
  void emit_scan(int scan_code);
  void abandon_sequence();

  State state_ = State::kGround;
  std::string sequence_;   // bytes after ESC [ or ESC O
  bool overlong_ = false;  // the sequence outgrew any key's: it is swallowed, not decoded
  char32_t utf8_value_ = 0;
  int utf8_missing_ = 0;
  char32_t utf8_minimum_ = 0;  // the smallest value of the character's length
  std::vector<DecodedKey> keys_;
};

}  // namespace vela::platform::linux_dev
