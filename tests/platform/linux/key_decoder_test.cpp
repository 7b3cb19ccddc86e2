// Key decoding from terminal bytes: characters to CP437, sequences to 0 + PC scan code, the
// arrows that may stand for shift keys, and broken or unknown input.
#include "platform/linux/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vela::platform::linux_dev {
namespace {

// All the getch codes of what the decoder made of `bytes` (after a flush).
std::vector<int> codes_of(std::string_view bytes, bool flush = true) {
  KeyDecoder d;
  d.feed(bytes);
  if (flush) d.flush();
  std::vector<int> out;
  for (const DecodedKey& k : d.take()) out.insert(out.end(), k.codes.begin(), k.codes.end());
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> codes;
};

TEST(KeyDecoder, DecodesTheKeysOfCommonTerminals) {
  const std::vector<Case> cases = {
      {"letters and digits", "aQ1&", {'a', 'Q', '1', '&'}},
      {"enter is CR", "\r", {13}},
      {"DEL is backspace", "\x7f", {8}},
      {"BS is backspace", "\x08", {8}},
      {"ctrl-c is a key", "\x03", {3}},
      {"e acute", "\xc3\xa9", {0x82}},
      {"capital E acute", "\xc3\x89", {0x90}},
      {"pound sign", "\xc2\xa3", {0x9C}},
      {"full block", "\xe2\x96\x88", {0xDB}},
      {"no CP437 form: euro dropped",
       "a\xe2\x82\xac"
       "b",
       {'a', 'b'}},
      {"emoji dropped", "\xf0\x9f\x98\x80x", {'x'}},
      {"broken UTF-8 dropped, next byte kept", "\xc3z", {'z'}},
      {"stray continuation dropped", "\x80y", {'y'}},
      {"up", "\x1b[A", {0, 0x48}},
      {"down", "\x1b[B", {0, 0x50}},
      {"right", "\x1b[C", {0, 0x4D}},
      {"left", "\x1b[D", {0, 0x4B}},
      {"application-mode up", "\x1bOA", {0, 0x48}},
      {"home xterm", "\x1b[H", {0, 0x47}},
      {"end xterm", "\x1b[F", {0, 0x4F}},
      {"home vt220", "\x1b[1~", {0, 0x47}},
      {"end vt220", "\x1b[4~", {0, 0x4F}},
      {"home rxvt", "\x1b[7~", {0, 0x47}},
      {"insert", "\x1b[2~", {0, 0x52}},
      {"delete", "\x1b[3~", {0, 0x53}},
      {"page up", "\x1b[5~", {0, 0x49}},
      {"page down", "\x1b[6~", {0, 0x51}},
      {"F1 ss3", "\x1bOP", {0, 0x3B}},
      {"F4 ss3", "\x1bOS", {0, 0x3E}},
      {"F1 linux console", "\x1b[[A", {0, 0x3B}},
      {"F5 linux console", "\x1b[[E", {0, 0x3F}},
      {"F5", "\x1b[15~", {0, 0x3F}},
      {"F6", "\x1b[17~", {0, 0x40}},
      {"F10", "\x1b[21~", {0, 0x44}},
      {"F11", "\x1b[23~", {0, 0x85}},
      {"F12", "\x1b[24~", {0, 0x86}},
      {"ctrl-up as up", "\x1b[1;5A", {0, 0x48}},
      {"shift-F1 as F1", "\x1b[1;2P", {0, 0x3B}},
      {"lone escape after flush", "\x1b", {27}},
      {"escape escape", "\x1b\x1b", {27, 27}},
      {"alt-x is escape then x", "\x1bx", {27, 'x'}},
      {"unfinished sequence kept as typed", "\x1b[1", {27, '[', '1'}},
      {"unknown CSI dropped", "\x1b[99~a", {'a'}},
      {"mouse report dropped", "\x1b[<0;10;5Mb", {'b'}},
      {"focus report dropped", "\x1b[Ic", {'c'}},
      {"overlong sequence dropped", "\x1b[" + std::string(40, '1') + "~d", {'d'}},
      {"ss3 modifier past any terminal's dropped", "\x1bO" + std::string(20, '9') + "Pe", {'e'}},
      {"csi parameter past any terminal's dropped", "\x1b[" + std::string(20, '9') + "~f", {'f'}},
      {"keys around a sequence", "a\x1b[Bb", {'a', 0, 0x50, 'b'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codes_of(c.bytes), c.codes) << c.name;
  }
}

TEST(KeyDecoder, OverlongAndInvalidUtf8NeverBecomeKeys) {
  // Each form below would read as a command letter or digit if its bits were taken as they
  // stand; the byte after it is still a key of its own.
  const std::vector<Case> cases = {
      {"three-byte overlong Y", "\xe0\x81\x99z", {'z'}},
      {"four-byte overlong Y", "\xf0\x80\x81\x99z", {'z'}},
      {"three-byte overlong 1", "\xe0\x80\xb1z", {'z'}},
      {"two-byte overlong & (c0 lead)", "\xc0\xa6z", {'z'}},
      {"two-byte overlong Q (c1 lead)", "\xc1\x91z", {'z'}},
      {"surrogate", "\xed\xa0\x80z", {'z'}},
      {"past U+10FFFF", "\xf4\x90\x80\x80z", {'z'}},
      {"lead that begins no character", "\xf8\x88\x80\x80\x80z", {'z'}},
      {"shortest forms still decode", "\xc2\xa3\xe2\x96\x88", {0x9C, 0xDB}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codes_of(c.bytes), c.codes) << c.name;
  }
}

TEST(KeyDecoder, WholeKeysAreTheSameWhateverTheReadBoundaries) {
  // A terminal's bytes can arrive in any pieces: feeding one byte at a time must give what
  // feeding them together gives.
  const std::string stream = "x\x1b[1;2D\xc3\xa9\x1bOP\x1b[24~\r";
  KeyDecoder whole;
  whole.feed(stream);
  KeyDecoder bytewise;
  for (char c : stream) bytewise.feed(static_cast<uint8_t>(c));
  EXPECT_EQ(whole.take(), bytewise.take());
}

TEST(KeyDecoder, EscapeWaitsForWhatFollowsUntilFlushed) {
  KeyDecoder d;
  d.feed("\x1b");
  EXPECT_TRUE(d.escape_pending());
  EXPECT_TRUE(d.take().empty());  // not yet a key: it may begin a sequence
  d.feed("[");
  EXPECT_TRUE(d.escape_pending());
  d.feed("C");
  EXPECT_FALSE(d.escape_pending());
  const auto keys = d.take();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].codes, (std::vector<int>{0, 0x4D}));
}

TEST(KeyDecoder, MarksLeftAndRightArrowsWhateverTheirModifier) {
  struct ArrowCase {
    std::string bytes;
    DecodedKey::Arrow arrow;
  };
  const std::vector<ArrowCase> cases = {
      {"\x1b[D", DecodedKey::Arrow::kLeft},
      {"\x1b[C", DecodedKey::Arrow::kRight},
      {"\x1bOD", DecodedKey::Arrow::kLeft},
      {"\x1b[1;2D", DecodedKey::Arrow::kLeft},   // xterm / tmux Shift+Left
      {"\x1b[1;2C", DecodedKey::Arrow::kRight},  // Shift+Right
      {"\x1b[1;6C", DecodedKey::Arrow::kRight},  // Ctrl+Shift+Right
      {"\x1bO2D", DecodedKey::Arrow::kLeft},     // older SS3 form with a modifier
      {"\x1b[A", DecodedKey::Arrow::kNone},
      {"\x1b[6~", DecodedKey::Arrow::kNone},
  };
  for (const ArrowCase& c : cases) {
    KeyDecoder d;
    d.feed(c.bytes);
    const auto keys = d.take();
    ASSERT_EQ(keys.size(), 1u) << c.bytes.substr(1);
    EXPECT_EQ(keys[0].arrow, c.arrow) << c.bytes.substr(1);
  }
}

TEST(KeyDecoder, SurvivesArbitraryBytes) {
  // Every byte value after every decoder state: nothing crashes and every code is a byte.
  const std::vector<std::string> prefixes = {"",       "\x1b", "\x1b[",    "\x1b[1;",     "\x1bO",
                                             "\x1b[[", "\xc3", "\xe2\x96", "\xf0\x9f\x98"};
  for (const std::string& prefix : prefixes) {
    for (int b = 0; b < 256; ++b) {
      KeyDecoder d;
      d.feed(prefix);
      d.feed(static_cast<uint8_t>(b));
      d.flush();
      EXPECT_FALSE(d.escape_pending());
      for (const DecodedKey& k : d.take()) {
        for (int code : k.codes) {
          EXPECT_GE(code, 0);
          EXPECT_LE(code, 255);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vela::platform::linux_dev
