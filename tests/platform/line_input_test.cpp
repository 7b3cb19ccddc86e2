// Line input as DOS standard input: typed lines with echo and editing, bounded gets and word
// reads, 16-bit number reads, unread text and keys typed before the read.
#include "platform/line_input.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/sim/sim_keyboard.hpp"
#include "platform/sim/virtual_clock.hpp"
#include "platform/station_exit.hpp"
#include "support/screen_cells.hpp"

namespace vela::platform {
namespace {

using vela::testing::cols;

struct Typing {
  sim::VirtualClock clock;
  sim::SimKeyboard keyboard{clock};
  Console console;
  LineInput input{keyboard, console};

  std::string gets_line(size_t capacity = 128) {
    std::string buf(capacity, '\x7F');
    input.gets(buf.data(), capacity);
    return std::string(buf.c_str());
  }
};

TEST(LineInput, EchoesAtTheCursorAndEndsWithCarriageReturnLineFeed) {
  Typing t;
  t.console.window(10, 5, 40, 9);
  t.console.cprintf("Call? ");
  t.keyboard.type("dl9ab\r");
  EXPECT_EQ(t.gets_line(), "dl9ab");
  EXPECT_EQ(cols(t.console, 5, 10, 21), "Call? dl9ab ");
  EXPECT_EQ(t.console.cursor_column(), 10);  // left edge of the window
  EXPECT_EQ(t.console.cursor_row(), 6);
}

TEST(LineInput, EnterOnTheBottomRowScrollsTheWindow) {
  Typing t;
  t.console.window(1, 20, 80, 21);
  t.console.cprintf("first row");
  t.console.gotoxy(1, 2);
  t.keyboard.type("42\n");  // line feed ends a line too
  EXPECT_EQ(t.gets_line(), "42");
  EXPECT_EQ(cols(t.console, 20, 1, 3), "42 ");
  EXPECT_EQ(t.console.row_text(21), std::string(80, ' '));
  EXPECT_EQ(t.console.cursor_row(), 21);
}

TEST(LineInput, EditingKeys) {
  struct Case {
    std::string keys;
    std::string line;
  };
  // Octal escapes: a hex escape would swallow a following letter.
  const Case cases[] = {
      {"ABC\bD\r", "ABD"},                // backspace
      {"ABC\177\177D\r", "AD"},           // delete key
      {"\b\bA\r", "A"},                   // backspace on an empty line
      {"A\033\t\007\001B\r", "AB"},       // other control codes are ignored
      {std::string("A\0HB\r", 5), "AB"},  // 0 then a scan code ('H', cursor up)
      {std::string("\0;C\r", 4), "C"},    // 0 then F1's scan code
      {"\202t\351\r", "\202t\351"},       // code-page-437 letters are text
  };
  for (const auto& c : cases) {
    Typing t;
    t.console.cprintf("> ");
    t.keyboard.type(c.keys);
    EXPECT_EQ(t.gets_line(), c.line);
    // The prompt survives, the line is echoed and erased characters are blank again.
    EXPECT_EQ(cols(t.console, 1, 1, 8), "> " + c.line + std::string(6 - c.line.size(), ' '));
  }
}

TEST(LineInput, BackspaceFollowsTheLineBackAcrossTheRowWhereItWrapped) {
  Typing t;
  t.console.window(2, 16, 79, 23);
  t.console.cprintf("MSG? ");
  t.keyboard.type(std::string(73, 'a'));  // fills row 16 to column 79: the cursor wraps
  t.keyboard.type("\b\bZ\r");
  EXPECT_EQ(t.gets_line(), std::string(71, 'a') + "Z");
  EXPECT_EQ(cols(t.console, 16, 75, 79), "aaaZ ");
  EXPECT_EQ(t.console.row_text(17), std::string(80, ' '));
  EXPECT_EQ(t.console.cursor_row(), 17);
}

TEST(LineInput, KeepsAtMost127CharactersAndIgnoresFurtherKeys) {
  Typing t;
  t.keyboard.type(std::string(127, 'a') + "bcd\b" + "\r");
  // Backspace still works at the limit: the last 'a' goes.
  EXPECT_EQ(t.gets_line(200), std::string(126, 'a'));
  EXPECT_EQ(cols(t.console, 2, 46, 48), "a  ");  // row 1 holds 80, row 2 columns 1-46 the rest
}

TEST(LineInput, WholeLineIsNothingWhenKeysWereTypedPastTheLimit) {
  struct Cas {
    std::string tape;
    std::optional<std::string> ligne;
  };
  const Cas cas[] = {
      {"\r", std::string()},
      {std::string(127, 'a') + "\r", std::string(127, 'a')},
      {std::string(128, 'a') + "\r", std::nullopt},
      // Erasing after the limit does not bring back the keys that were not taken.
      {std::string(128, 'a') + "\b\r", std::nullopt},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.tape.size());
    Typing t;
    t.keyboard.type(c.tape + "next\r");
    EXPECT_EQ(t.input.whole_line(), c.ligne);
    EXPECT_EQ(t.input.whole_line(), std::optional<std::string>("next"));  // a line of its own
  }
}

TEST(LineInput, GetsNeverWritesPastItsBuffer) {
  Typing t;
  t.keyboard.type("HELLOWORLD\rnext\r");
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  t.input.gets(buf, 5);
  EXPECT_STREQ(buf, "HELL");
  EXPECT_EQ(std::string(buf + 5, 3), "###");
  EXPECT_EQ(t.gets_line(), "next");  // the rest of the long line is dropped, not left unread
  t.keyboard.type("x\r");
  t.input.gets(buf, 0);  // no room at all: nothing stored
  EXPECT_EQ(std::string(buf + 5, 3), "###");
}

TEST(LineInput, WordReadLeavesTheRestOfTheLineUnread) {
  Typing t;
  t.keyboard.type("  DF0XX  JO62\r");
  char word[10];
  t.input.scanf_word(word, sizeof word);
  EXPECT_STREQ(word, "DF0XX");
  EXPECT_EQ(t.gets_line(), "  JO62");
}

TEST(LineInput, LongWordIsCutToItsBufferAndTheRestOfTheWordDropped) {
  Typing t;
  t.keyboard.type("ABCDEFGHIJKL MN\r");
  char word[5];
  std::memset(word, '#', sizeof word);
  t.input.scanf_word(word, 4);
  EXPECT_STREQ(word, "ABC");
  EXPECT_EQ(word[4], '#');
  t.input.scanf_word(word, 4);
  EXPECT_STREQ(word, "MN");
}

TEST(LineInput, NumbersWrapLikeA16BitStore) {
  struct Case {
    std::string typed;
    uint16_t value;
    std::string left_unread;
  };
  const Case cases[] = {
      {"12\r", 12, ""},       {"  42  \r", 42, "  "}, {"+7\r", 7, ""},
      {"-1\r", 65535, ""},    {"-3\r", 65533, ""},    {"65535\r", 65535, ""},
      {"65536\r", 0, ""},     {"70000\r", 4464, ""},  {"123456789012\r", 6676, ""},
      {"12abc\r", 12, "abc"}, {"007\r", 7, ""},       {"5 6\r", 5, " 6"},
  };
  for (const auto& c : cases) {
    Typing t;
    t.keyboard.type(c.typed);
    uint16_t value = 999;
    EXPECT_TRUE(t.input.scanf_int(value)) << c.typed;
    EXPECT_EQ(value, c.value) << c.typed;
    EXPECT_EQ(t.gets_line(), c.left_unread) << c.typed;
  }
}

TEST(LineInput, NonNumbersLeaveTheValueUnchangedAndStayUnread) {
  for (const std::string typed : {"abc", "-", "+x", "- 5", "x12"}) {
    Typing t;
    t.keyboard.type(typed + "\r");
    uint16_t value = 999;
    EXPECT_FALSE(t.input.scanf_int(value)) << typed;
    EXPECT_EQ(value, 999) << typed;
    EXPECT_EQ(t.gets_line(), typed);
  }
}

TEST(LineInput, NumberReadSkipsEmptyLinesAndWaitsForMore) {
  Typing t;
  t.keyboard.type("\r   \r");
  t.keyboard.type_at(std::chrono::seconds{2}, "30\r");
  uint16_t value = 0;
  EXPECT_TRUE(t.input.scanf_int(value));
  EXPECT_EQ(value, 30);
  EXPECT_EQ(t.clock.now(), std::chrono::seconds{2});
  EXPECT_EQ(cols(t.console, 3, 1, 3), "30 ");
}

TEST(LineInput, DiscardDropsWhatAnEarlierReadLeft) {
  Typing t;
  t.keyboard.type("1 2\r");
  uint16_t value = 0;
  ASSERT_TRUE(t.input.scanf_int(value));
  t.input.discard_unread();
  t.keyboard.type("3\r");
  ASSERT_TRUE(t.input.scanf_int(value));
  EXPECT_EQ(value, 3);
}

TEST(LineInput, KeysAlreadyWaitingStartTheLine) {
  Typing t;
  t.keyboard.type("7");  // typed before the prompt reads
  t.keyboard.type_at(std::chrono::milliseconds{500}, "3\r");
  uint16_t value = 0;
  ASSERT_TRUE(t.input.scanf_int(value));
  EXPECT_EQ(value, 73);
  EXPECT_EQ(cols(t.console, 1, 1, 3), "73 ");
}

TEST(LineInput, EndOfKeysEndsTheRun) {
  Typing t;
  t.keyboard.type("no enter");
  uint16_t value = 0;
  EXPECT_THROW(t.input.scanf_int(value), StationExit);
}

}  // namespace
}  // namespace vela::platform
