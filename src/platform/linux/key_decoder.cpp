// The terminal key decoder: xterm, VT220, rxvt and Linux console sequences, and UTF-8 text
// mapped to code page 437.
#include "platform/linux/key_decoder.hpp"

#include "platform/cp437.hpp"

namespace vela::platform::linux_dev {

namespace {

constexpr uint8_t kEsc = 0x1B;
// Longer sequences are not keys (or are garbage): they are dropped.
constexpr size_t kMaxSequence = 32;

// ESC [ n ~ : the VT220 editing and function keys.
int tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kIns;
    case 3:
      return scan::kDel;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPgUp;
    case 6:
      return scan::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return scan::kF1 + (n - 11);  // F1-F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return scan::kF1 + 5 + (n - 17);  // F6-F10
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      return -1;
  }
}

// Final byte of ESC [ ... or ESC O ... for the cursor keys and F1-F4.
int letter_key(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'E':
      return scan::kCentre;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return scan::kF1 + (final_byte - 'P');
    case 'Z':
      return scan::kBackTab;
    default:
      return -1;
  }
}

// Splits "1;2" into numbers; an empty field is 0. False when the text holds anything else
// (private markers such as '<' or '?' belong to reports and mouse events, not keys).
bool parse_params(const std::string& text, int& first, int& second) {
  first = 0;
  second = 0;
  int* field = &first;
  int index = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (*field > 10000) return false;
      *field = *field * 10 + (c - '0');
    } else if (c == ';' && index == 0) {
      field = &second;
      index = 1;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) feed(static_cast<uint8_t>(c));
}

void KeyDecoder::feed(uint8_t byte) {
  switch (state_) {
    case State::kGround:
      ground(byte);
      return;
    case State::kUtf8:
      if ((byte & 0xC0) != 0x80) {
        // A broken character: drop what was collected, read this byte afresh.
        state_ = State::kGround;
        ground(byte);
        return;
      }
      utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
      if (--utf8_missing_ == 0) {
        state_ = State::kGround;
        // An overlong form (e0 81 99 for 'Y'), a surrogate or a value past U+10FFFF is no
        // character: it must not reach the commands disguised as a plain letter.
        if (utf8_value_ < utf8_minimum_ || (utf8_value_ >= 0xD800 && utf8_value_ <= 0xDFFF) ||
            utf8_value_ > 0x10FFFF) {
          return;
        }
        const int code = unicode_to_cp437(utf8_value_);
        if (code >= 0) emit(code);
      }
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        sequence_.clear();
        overlong_ = false;
      } else if (byte == 'O') {
        state_ = State::kSs3;
        sequence_.clear();
        overlong_ = false;
      } else if (byte == kEsc) {
        emit(27);  // Escape pressed twice: the first one is a key
      } else {
        // Alt+key or Escape then a key: Escape, then the key itself.
        emit(27);
        state_ = State::kGround;
        ground(byte);
      }
      return;
    case State::kCsi:
      if (sequence_.empty() && byte == '[') {
        state_ = State::kCsiBracket;  // Linux console F1-F5: ESC [ [ A..E
        return;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kGround;
        csi_final(byte);
      } else if (byte >= 0x20 && byte <= 0x3F) {
        // Past the longest key sequence the bytes are still swallowed up to the final byte,
        // which then ends a sequence that is no key.
        if (sequence_.size() < kMaxSequence)
          sequence_ += static_cast<char>(byte);
        else
          overlong_ = true;
      } else {
        state_ = State::kGround;
        if (byte < 0x20) ground(byte);  // a control byte cuts the sequence: it is a key
      }
      return;
    case State::kCsiBracket:
      state_ = State::kGround;
      if (byte >= 'A' && byte <= 'E') emit_scan(scan::kF1 + (byte - 'A'));
      return;
    case State::kSs3:
      if (byte >= '0' && byte <= '9') {
        // A modifier, as in ESC O 2 P.
        if (sequence_.size() < kMaxSequence)
          sequence_ += static_cast<char>(byte);
        else
          overlong_ = true;
        return;
      }
      state_ = State::kGround;
      ss3_final(byte);
      return;
  }
}

void KeyDecoder::ground(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == 0x7F || byte == 0x08) {
    emit(8);
  } else if (byte == 0x00) {
    emit_scan(3);  // Ctrl-@ (Ctrl-Space): 0 then 3 on the PC
  } else if (byte < 0x80) {
    emit(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    state_ = State::kUtf8;
    utf8_value_ = byte & 0x1F;
    utf8_missing_ = 1;
    utf8_minimum_ = 0x80;  // c0 and c1, the overlong leads, are dropped below
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    state_ = State::kUtf8;
    utf8_value_ = byte & 0x0F;
    utf8_missing_ = 2;
    utf8_minimum_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    state_ = State::kUtf8;
    utf8_value_ = byte & 0x07;
    utf8_missing_ = 3;
    utf8_minimum_ = 0x10000;
  }
  // Any other byte cannot begin a UTF-8 character: dropped.
}

void KeyDecoder::emit_scan(int scan_code) {
  DecodedKey key{{0, scan_code}};
  if (scan_code == scan::kLeft) key.arrow = DecodedKey::Arrow::kLeft;
  if (scan_code == scan::kRight) key.arrow = DecodedKey::Arrow::kRight;
  keys_.push_back(std::move(key));
}

void KeyDecoder::csi_final(uint8_t final_byte) {
  if (overlong_) return;
  int first = 0;
  int second = 0;
  if (!parse_params(sequence_, first, second)) return;
  if (final_byte == '~') {
    if (first == 200 || first == 201) {
      DecodedKey mark;
      mark.paste = first == 200 ? DecodedKey::Paste::kStart : DecodedKey::Paste::kEnd;
      keys_.push_back(std::move(mark));
      return;
    }
    const int key = tilde_key(first);
    if (key >= 0) emit_scan(key);
    return;
  }
  const int key = letter_key(final_byte);
  if (key < 0) return;
  // F1-F4 as CSI letters come only with a modifier (ESC [ 1 ; 2 P); a bare ESC [ P is the
  // delete-character report of some terminals, not a key.
  if (final_byte >= 'P' && final_byte <= 'S' && first == 0) return;
  emit_scan(key);
}

void KeyDecoder::ss3_final(uint8_t final_byte) {
  const int key = letter_key(final_byte);
  if (overlong_ || key < 0 || final_byte == 'Z') return;
  // The digits are bounded like any parameter: a modifier no terminal sends is not a key (and
  // would overflow an int).
  int modifier = 0;
  int unused = 0;
  if (!parse_params(sequence_, modifier, unused)) return;
  emit_scan(key);
}

void KeyDecoder::abandon_sequence() {
  const std::string collected = sequence_;
  const char introducer = state_ == State::kSs3 ? 'O' : '[';
  const bool bracket = state_ == State::kCsiBracket;
  state_ = State::kGround;
  sequence_.clear();
  emit(27);
  ground(static_cast<uint8_t>(introducer));
  if (bracket) ground('[');
  for (char c : collected) ground(static_cast<uint8_t>(c));
}

void KeyDecoder::flush() {
  switch (state_) {
    case State::kEscape:
      state_ = State::kGround;
      emit(27);
      return;
    case State::kCsi:
    case State::kCsiBracket:
    case State::kSs3:
      abandon_sequence();
      return;
    case State::kUtf8:
      state_ = State::kGround;
      return;
    case State::kGround:
      return;
  }
}

std::vector<DecodedKey> KeyDecoder::take() {
  std::vector<DecodedKey> out;
  out.swap(keys_);
  return out;
}

}  // namespace vela::platform::linux_dev
