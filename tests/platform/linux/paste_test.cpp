// Pasted text on a terminal that marks its pastes: a prompt takes the paste's first line and
// nothing more, a paste at the menu gives no key, whatever the paste's size, while keys typed
// by hand after a prompt's line end stay for the menu.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.hpp"
#include "platform/keyboard.hpp"
#include "platform/line_input.hpp"
#include "platform/linux/terminal_keyboard.hpp"

namespace vela::platform::linux_dev {
namespace {

constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// Command keys that would do harm if a paste became keys: send, quit, speed, playback.
std::string hostile_text(size_t size) {
  const std::string lines = "M\rQ\r<>+-&\nMQ";
  std::string text;
  while (text.size() < size) text += lines;
  return text;
}

class PasteTest : public ::testing::Test {
 protected:
  PasteTest() {
    if (::pipe(fds_) != 0) ADD_FAILURE() << "pipe";
    keyboard_ = std::make_unique<TerminalKeyboard>([] {}, fds_[0]);
    input_ = std::make_unique<LineInput>(*keyboard_, console_);
  }
  ~PasteTest() override {
    if (writer_.joinable()) writer_.join();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  // What the terminal sends, from a thread of its own (a pipe holds less than a big paste).
  void send(std::string bytes) {
    if (writer_.joinable()) writer_.join();
    sent_ = false;
    writer_ = std::thread([this, bytes = std::move(bytes)] {
      std::string_view rest = bytes;
      while (!rest.empty()) {
        const ssize_t n = ::write(fds_[1], rest.data(), rest.size());
        if (n <= 0) break;
        rest.remove_prefix(static_cast<size_t>(n));
      }
      sent_ = true;
    });
  }
  // Every key the menu would read once everything sent has arrived.
  std::vector<int> keys_for_the_menu() {
    std::vector<int> keys;
    for (;;) {
      const bool all_sent = sent_;
      while (keyboard_->kbhit()) keys.push_back(keyboard_->getch());
      int unread = 0;
      ::ioctl(fds_[0], FIONREAD, &unread);
      if (all_sent && unread == 0 && !keyboard_->kbhit()) return keys;
    }
  }

  int fds_[2] = {-1, -1};
  Console console_;
  std::unique_ptr<TerminalKeyboard> keyboard_;
  std::unique_ptr<LineInput> input_;
  std::atomic<bool> sent_{true};
  std::thread writer_;
};

TEST_F(PasteTest, APromptTakesThePastesFirstLineAndNoPastedKeyReachesTheMenu) {
  struct Case {
    const char* what;
    std::string first_line;
    size_t rest;
  };
  const Case cases[] = {
      {"short paste", "F1ABC", 40},
      {"1 MB paste", "QQ0QQ", size_t{1} << 20},
      {"paste that is all line ends", "", 1000},
  };
  for (const Case& c : cases) {
    send(std::string(kPasteStart) + c.first_line + "\r" + hostile_text(c.rest) +
         std::string(kPasteEnd));
    char line[100] = {};
    input_->gets(line, sizeof line);
    EXPECT_EQ(std::string(line), c.first_line) << c.what;
    // The whole paste was read before the prompt returned: a command run next, reading its
    // closing key from the terminal, finds none of it.
    int unread = 0;
    ::ioctl(fds_[0], FIONREAD, &unread);
    EXPECT_EQ(unread, 0) << c.what;
    EXPECT_EQ(keys_for_the_menu(), std::vector<int>{}) << c.what;
  }
}

TEST_F(PasteTest, APasteWithoutALineEndWaitsForTheTypedOneAndIsCutToTheLine) {
  send(std::string(kPasteStart) + std::string(300, 'A') + std::string(kPasteEnd) + "\r");
  char line[200] = {};
  input_->gets(line, sizeof line);
  EXPECT_EQ(std::string(line), std::string(127, 'A'));  // the console's longest line
  EXPECT_EQ(keys_for_the_menu(), std::vector<int>{});
}

TEST_F(PasteTest, APromptWaitingForItsFirstKeyTakesThePaste) {
  // As the word prompts do: the prompt opens, waits for a key with the key-waiting test, then
  // reads its word.
  const PromptOpen prompt(*keyboard_);
  send(std::string(kPasteStart) + "QQ0QQ JN00\r" + hostile_text(5000) + std::string(kPasteEnd));
  while (!keyboard_->kbhit()) {
  }
  char word[20] = {};
  input_->scanf_word(word, sizeof word);
  EXPECT_EQ(std::string(word), "QQ0QQ");
  EXPECT_EQ(keys_for_the_menu(), std::vector<int>{});
}

TEST_F(PasteTest, APasteAtTheMenuGivesNoKeyButTypedKeysStillCount) {
  send(std::string(kPasteStart) + hostile_text(100000) + std::string(kPasteEnd) + "x");
  EXPECT_EQ(keys_for_the_menu(), std::vector<int>{'x'});
  // Typed ahead after a prompt's line end: the menu reads it.
  send("42\rQ");
  uint16_t value = 0;
  ASSERT_TRUE(input_->scanf_int(value));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(keys_for_the_menu(), std::vector<int>{'Q'});
}

}  // namespace
}  // namespace vela::platform::linux_dev
