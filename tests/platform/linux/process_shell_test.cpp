// Running commands for the operator: the screen is lent and taken back around each one, words
// given without a shell stay data, a program that cannot start is reported in a sentence, and
// the closing line and key follow every command.
#include "platform/linux/process_shell.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/linux/signals.hpp"
#include "platform/linux/stop_request.hpp"
#include "platform/station_exit.hpp"

namespace vela::platform::linux_dev {
namespace {

struct CountingScreen : ScreenHandover {
  void suspend() override {
    EXPECT_FALSE(suspended);
    suspended = true;
    ++suspends;
  }
  void resume() override {
    EXPECT_TRUE(suspended);
    suspended = false;
    ++resumes;
  }
  bool suspended = false;
  int suspends = 0;
  int resumes = 0;
};

class ProcessShellTest : public ::testing::Test {
 protected:
  static int* make_pipe(int* fds, int flags) {
    if (::pipe2(fds, flags) != 0) ADD_FAILURE() << "pipe";
    return fds;
  }
  void TearDown() override {
    for (int fd : {keys_[0], keys_[1], out_[0], out_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  void press(std::string_view key) {
    ASSERT_EQ(::write(keys_[1], key.data(), key.size()), static_cast<ssize_t>(key.size()));
  }
  std::string output() {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out_[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }
  bool keys_left() {
    ::fcntl(keys_[0], F_SETFL, O_NONBLOCK);
    char c;
    return ::read(keys_[0], &c, 1) == 1;
  }

  int keys_[2] = {-1, -1};
  int out_[2] = {-1, -1};
  CountingScreen screen_;
  ProcessShell shell_{screen_, make_pipe(keys_, 0)[0], make_pipe(out_, O_NONBLOCK)[1]};
};

TEST_F(ProcessShellTest, RunPassesOperatorTextAsDataNotAsShellSyntax) {
  press("x");
  shell_.run({"printf", "[%s]", "F1ABC; echo injected $(id) *"}, "FIN");
  EXPECT_EQ(output(), "[F1ABC; echo injected $(id) *]FIN");
  EXPECT_EQ(screen_.suspends, 1);
  EXPECT_EQ(screen_.resumes, 1);
  EXPECT_FALSE(keys_left());  // the closing key was read
}

TEST_F(ProcessShellTest, SystemRunsTheLineThroughTheShell) {
  press("x");
  shell_.system("echo $((2 + 3)) | tr 5 7", "FIN");
  EXPECT_EQ(output(), "7\nFIN");
}

TEST_F(ProcessShellTest, ClosingLineIsShownInUtf8AndAFunctionKeyIsOneKey) {
  press("\x1b[15~");  // F5: five bytes, one key
  press("n");         // the next key stays for the station
  shell_.run({"true"}, "APPUYER \x82");
  EXPECT_EQ(output(), "APPUYER é");
  ASSERT_TRUE(keys_left());
}

TEST_F(ProcessShellTest, ProgramsThatCannotStartAreReportedInASentence) {
  // Fixtures: a file without execute permission and an executable file that is no program.
  char plain[] = "/tmp/vela_shell_test_XXXXXX";
  char junk[] = "/tmp/vela_shell_test_XXXXXX";
  for (char* path : {plain, junk}) {
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "\x01\x02\x03\x04", 4), 4);
    ::close(fd);
  }
  ::chmod(plain, 0644);
  ::chmod(junk, 0755);
  struct Case {
    bool through_shell;
    std::string what;
    std::string expected;
  };
  const Case cases[] = {
      {false, "vela-no-such-program",
       "Impossible de lancer « vela-no-such-program » : programme introuvable"},
      {false, plain, std::string("Impossible de lancer « ") + plain + " » : permission refusée"},
      {false, junk, std::string("Impossible de lancer « ") + junk + " » : ce fichier n'est pas"},
      {true, "vela-no-such-program --x", "La commande n'a pas pu être lancée"},
  };
  for (const Case& c : cases) {
    press("x");
    if (c.through_shell) {
      shell_.system(c.what, "FIN");
    } else {
      shell_.run({c.what}, "FIN");
    }
    const std::string text = output();
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 3), "FIN") << c.what;
    EXPECT_FALSE(screen_.suspended) << c.what;
  }
  ::unlink(plain);
  ::unlink(junk);
}

TEST_F(ProcessShellTest, EndOfInputAtTheClosingKeyEndsTheRunWithTheScreenBack) {
  ::close(keys_[1]);
  keys_[1] = -1;
  try {
    shell_.run({"true"}, "FIN");
    FAIL() << "returned without a key";
  } catch (const StationExit& e) {
    EXPECT_EQ(e.status, kExitEndOfInput);
  }
  EXPECT_EQ(screen_.resumes, 1);
}

TEST_F(ProcessShellTest, CommandsRunAtNormalPriorityWhenTheKeyingHasRealTime) {
  sched_param fifo{};
  fifo.sched_priority = 10;
  if (::sched_setscheduler(0, SCHED_FIFO, &fifo) != 0) {
    GTEST_SKIP() << "no real-time priority for this process";
  }
  // Field 41 of /proc/PID/stat is the scheduling policy (0: SCHED_OTHER, 1: SCHED_FIFO), and
  // field 18 the priority as the kernel counts it (20 + nice at SCHED_OTHER). The commands keep
  // the nice value the station was started with (a test run under nice included).
  errno = 0;
  const int nice_value = ::getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  const std::string normal_line = std::to_string(20 + nice_value) + " 0\nFIN";
  press("xx");
  shell_.system("cut -d' ' -f18,41 /proc/$$/stat", "FIN");
  shell_.run({"sh", "-c", "cut -d' ' -f18,41 /proc/$$/stat"}, "FIN");
  sched_param normal{};
  ASSERT_EQ(::sched_setscheduler(0, SCHED_OTHER, &normal), 0);
  EXPECT_EQ(output(), normal_line + normal_line);
}

TEST_F(ProcessShellTest, AnEmptyPathFindsTheSystemsProgramsNeverTheCurrentFolders) {
  // Fixture: a folder holding programs named like the system's, made current.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vela_path_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const char* name : {"printf", "sh"}) {
    std::ofstream(folder / name) << "#!/bin/sh\necho planted\n";
    std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
  }
  const std::filesystem::path here = std::filesystem::current_path();
  const char* saved = std::getenv("PATH");
  const std::string saved_path = saved ? saved : "";
  std::filesystem::current_path(folder);
  for (const char* empty : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    if (empty) {
      ::setenv("PATH", empty, 1);
    } else {
      ::unsetenv("PATH");
    }
    press("xx");
    shell_.run({"printf", "[%s]", "ok"}, "FIN");
    // The shell's own commands get the standard path too.
    shell_.system("printf '<%s>' \"$PATH\" | grep -c /bin", "FIN");
  }
  std::filesystem::current_path(here);
  ::setenv("PATH", saved_path.c_str(), 1);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(output(), "[ok]FIN1\nFIN[ok]FIN1\nFIN");
}

TEST_F(ProcessShellTest, ACommandThatIgnoresTheStopIsKilledAfterAShortGrace) {
  struct Guard {
    ~Guard() { clear_stop_request(); }
  } guard;
  install_station_signals();
  // The stop signal comes while the command runs, and lands on a thread that is not the one
  // waiting for the command.
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds{300});
    ::kill(::getpid(), SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  try {
    shell_.system("trap '' TERM; exec sleep 120", "FIN");
    ADD_FAILURE() << "the stop request was not passed on";
  } catch (const StationExit& e) {
    EXPECT_EQ(e.status, kExitSignalBase + SIGTERM);
  }
  stopper.join();
  // Killed, not waited for: far below the command's own two minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds{60});
  EXPECT_EQ(screen_.resumes, 1);
}

}  // namespace
}  // namespace vela::platform::linux_dev
