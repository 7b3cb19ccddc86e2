// The terminal keyboard over a pipe standing for the terminal: the key-waiting test leaves
// keys in place, function keys come as 0 + scan code, Left and Right arrows stand for shifts,
// and the end of input or a stop request ends the run.
#include "platform/linux/terminal_keyboard.hpp"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string_view>

#include "platform/linux/stop_request.hpp"
#include "platform/station_exit.hpp"

namespace vela::platform::linux_dev {
namespace {

class TerminalKeyboardTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
    request_stop(0);
  }
  static int* make_pipe(int* fds) {
    if (::pipe(fds) != 0) ADD_FAILURE() << "pipe";
    return fds;
  }
  void type(std::string_view bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void hang_up() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }

  int fds_[2] = {-1, -1};
  int paints_ = 0;
  TerminalKeyboard kb_{[this] { ++paints_; }, make_pipe(fds_)[0]};
};

TEST_F(TerminalKeyboardTest, KeyWaitingTestNeverConsumes) {
  EXPECT_FALSE(kb_.kbhit());
  type("a\xc3\xa9");
  EXPECT_TRUE(kb_.kbhit());
  EXPECT_TRUE(kb_.kbhit());
  EXPECT_EQ(kb_.getch(), 'a');
  EXPECT_TRUE(kb_.kbhit());
  EXPECT_EQ(kb_.getch(), 0x82);
  EXPECT_FALSE(kb_.kbhit());
}

// The waiting loop's pass (wait, then ask) never loses a key typed between the two: the next
// wait takes it at once.
TEST_F(TerminalKeyboardTest, AKeyTypedJustAfterAWaitIsTakenByTheNextPass) {
  kb_.idle();
  type("a");
  kb_.kbhit();  // may not have read the terminal again yet
  kb_.idle();
  EXPECT_TRUE(kb_.kbhit());
  EXPECT_EQ(kb_.getch(), 'a');
}

// A waiting loop's pass ends once the system clock has reached its next refresh step (steps
// from each whole second): the clock drawn after it always shows a new time, and a whole second
// is never skipped over.
TEST_F(TerminalKeyboardTest, AnIdlePassEndsInALaterRefreshStep) {
  const auto step = [] {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    constexpr int64_t kStep = TerminalKeyboard::kRefreshStep.count();
    return (static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec) / kStep;
  };
  for (int pass = 0; pass < 10; ++pass) {
    const int64_t before = step();
    kb_.idle();
    EXPECT_GT(step(), before);
  }
}

TEST_F(TerminalKeyboardTest, FunctionKeyIsZeroThenScanCode) {
  type("\x1b[24~");
  EXPECT_EQ(kb_.getch(), 0);
  EXPECT_TRUE(kb_.kbhit());  // the scan code waits as a key of its own
  EXPECT_EQ(kb_.getch(), 0x86);
}

TEST_F(TerminalKeyboardTest, LeftAndRightArrowsAreShiftsNeverKeys) {
  // Plain or with Shift, one press or a held key: no key to read, only the shift of its side.
  const struct {
    const char* bytes;
    bool left;
    bool right;
  } cases[] = {
      {"\x1b[C", false, true},
      {"\x1b[1;2C", false, true},
      {"\x1b[D", true, false},
      {"\x1bOD\x1bOD\x1bOD\x1bOD", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes + 1);
    type(c.bytes);
    EXPECT_FALSE(kb_.kbhit());
    const Shifts held = kb_.shifts();
    EXPECT_EQ(held.left, c.left);
    EXPECT_EQ(held.right, c.right);
    ::usleep(static_cast<useconds_t>(ArrowShifts::kHold.count() / 1000 + 10000));
  }
  // Up and Down are keys like the function keys.
  type("\x1b[A");
  EXPECT_EQ(kb_.getch(), 0);
  EXPECT_EQ(kb_.getch(), 0x48);
}

TEST_F(TerminalKeyboardTest, ShiftArrowBehindAWaitingKeyIsStillSeen) {
  // Playback looks at the shifts while a key may already wait: the arrows typed after that
  // key must be read all the same.
  type("a");
  EXPECT_TRUE(kb_.kbhit());
  type("\x1b[1;2D");
  EXPECT_TRUE(kb_.shifts().left);
  EXPECT_EQ(kb_.getch(), 'a');
  EXPECT_FALSE(kb_.kbhit());
}

TEST_F(TerminalKeyboardTest, LoneEscapeBecomesTheEscapeKeyAfterItsWait) {
  type("\x1b");
  EXPECT_FALSE(kb_.kbhit());  // it may still begin a sequence
  EXPECT_EQ(kb_.getch(), 27);
}

TEST_F(TerminalKeyboardTest, EndOfInputAfterTheLastKeyEndsTheRun) {
  type("x");
  hang_up();
  EXPECT_EQ(kb_.getch(), 'x');
  try {
    kb_.getch();
    FAIL() << "getch returned at the end of input";
  } catch (const StationExit& e) {
    EXPECT_EQ(e.status, kExitEndOfInput);
    EXPECT_FALSE(e.message.empty());
  }
  EXPECT_THROW(kb_.idle(), StationExit);
}

TEST_F(TerminalKeyboardTest, StopRequestEndsEveryWait) {
  request_stop(SIGTERM);
  for (int which = 0; which < 3; ++which) {
    try {
      if (which == 0) kb_.idle();
      if (which == 1) kb_.getch();
      if (which == 2) kb_.kbhit();
      FAIL() << which;
    } catch (const StationExit& e) {
      EXPECT_EQ(e.status, 128 + SIGTERM) << which;
    }
  }
}

TEST_F(TerminalKeyboardTest, PaintsBeforeEveryWait) {
  kb_.idle();
  EXPECT_EQ(paints_, 1);
  type("k");
  kb_.getch();
  EXPECT_GE(paints_, 2);
}

TEST_F(TerminalKeyboardTest, IgnoringBreakKeysIgnoresSigint) {
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  kb_.ignore_break_keys();
  struct sigaction now {};
  ::sigaction(SIGINT, &before, &now);  // put back what the test runner had
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

}  // namespace
}  // namespace vela::platform::linux_dev
