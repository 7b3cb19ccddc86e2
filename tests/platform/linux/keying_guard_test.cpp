// The keying guard, a process of its own: a station process stopped or killed with the key down
// gets its line dropped by the guard within the limit, and a station that ends with the key up
// hears nothing from it.
#include "platform/linux/keying_guard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/unwired_modem_control.hpp"

namespace vela::platform::linux_dev {
namespace {

using namespace std::chrono_literals;

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct TraceLine {
  int64_t when;
  int value;
};

std::vector<TraceLine> read_trace(const std::string& path) {
  std::vector<TraceLine> lines;
  std::ifstream in(path);
  long long when = 0;
  std::string hex;
  while (in >> when >> hex) lines.push_back({when, std::stoi(hex, nullptr, 16)});
  return lines;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A station in a process of its own: it starts a guard over a trace file, writes a key-down
// itself in the trace (as the trace would) and through the guard, then does `then`.
class GuardedStation : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = "/tmp/vela_guard_test_" + std::to_string(::getpid());
    ::mkdir(dir_.c_str(), 0700);
    trace_ = dir_ + "/trace";
    stderr_ = dir_ + "/stderr";
  }
  void TearDown() override {
    ::unlink(trace_.c_str());
    ::unlink(stderr_.c_str());
    ::rmdir(dir_.c_str());
  }

  enum class Then { kStop, kDie, kKeyUpAndEnd };

  // Returns the station's pid; it writes key down at about `keyed_at` (CLOCK_MONOTONIC ns).
  pid_t start_station(Then then, Nanos limit) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int trace = ::open(trace_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    const int err = ::open(stderr_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, STDERR_FILENO);
    sim::UnwiredModemControl line;
    std::string refused;
    auto guard = KeyingGuard::start(
        line, [limit] { return limit; }, {-1, trace}, refused);
    if (!guard) ::_exit(10);
    const std::string down = std::to_string(monotonic_ns()) + " 09\n";
    if (::write(trace, down.data(), down.size()) < 0) ::_exit(11);
    guard->write_mcr(kMcrKeyDown);
    switch (then) {
      case Then::kStop:
        ::raise(SIGSTOP);
        break;
      case Then::kDie:
        ::raise(SIGKILL);
        break;
      case Then::kKeyUpAndEnd: {
        guard->write_mcr(kMcrKeyUp);
        const std::string up = std::to_string(monotonic_ns()) + " 08\n";
        if (::write(trace, up.data(), up.size()) < 0) ::_exit(11);
        guard.reset();  // the guard ends and is waited for
        ::_exit(0);
      }
    }
    ::_exit(12);
  }

  // Waits until the trace's last line says key up (or a generous bound passes).
  std::vector<TraceLine> wait_key_up() {
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      std::vector<TraceLine> lines = read_trace(trace_);
      if (!lines.empty() && (lines.back().value & 1) == 0) return lines;
      if (std::chrono::steady_clock::now() > give_up) return lines;
      std::this_thread::sleep_for(5ms);
    }
  }

  std::string dir_, trace_, stderr_;
};

TEST_F(GuardedStation, AStoppedStationsKeyDownIsCutAtItsLimit) {
  const Nanos limit = 200ms;
  const pid_t station = start_station(Then::kStop, limit);
  const std::vector<TraceLine> lines = wait_key_up();
  ::kill(station, SIGKILL);
  int status = 0;
  ::waitpid(station, &status, 0);
  ASSERT_EQ(lines.size(), 2u) << read_text(trace_);
  EXPECT_EQ(lines[0].value, kMcrKeyDown);
  EXPECT_EQ(lines[1].value, kMcrKeyUp);
  // Never before the limit: a legitimate dash is never cut by the guard.
  EXPECT_GE(lines[1].when - lines[0].when, limit.count());
  // The cut is its own, not the station's death: the station was still stopped.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(GuardedStation, AStationKilledInAMarkGetsItsLineDroppedAndASentence) {
  const pid_t station = start_station(Then::kDie, 1h);
  int status = 0;
  ::waitpid(station, &status, 0);
  const std::vector<TraceLine> lines = wait_key_up();
  ASSERT_EQ(lines.size(), 2u) << read_text(trace_);
  EXPECT_EQ(lines[1].value, kMcrKeyUp);
  // Long before the hour the key-down was allowed: the death itself is what counts.
  EXPECT_LT(lines[1].when - lines[0].when, std::chrono::nanoseconds{10min}.count());
  EXPECT_NE(read_text(stderr_).find("la station s'est arrêtée clé baissée"), std::string::npos)
      << read_text(stderr_);
}

TEST_F(GuardedStation, AStationEndingWithTheKeyUpHearsNothingFromTheGuard) {
  const pid_t station = start_station(Then::kKeyUpAndEnd, 50ms);
  int status = 0;
  ::waitpid(station, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::this_thread::sleep_for(200ms);  // past the limit the key-down had
  const std::vector<TraceLine> lines = read_trace(trace_);
  ASSERT_EQ(lines.size(), 2u) << read_text(trace_);
  EXPECT_EQ(lines[1].value, kMcrKeyUp);
  EXPECT_EQ(read_text(stderr_), "");
}

TEST(KeyingGuard, TheStationLearnsOfTheGuardsCutAndItsReport) {
  sim::UnwiredModemControl line;
  std::string refused;
  auto guard = KeyingGuard::start(
      line, [] { return Nanos{20ms}; }, {}, refused);
  ASSERT_TRUE(guard) << refused;
  EXPECT_EQ(guard->report(), "");
  guard->write_mcr(kMcrKeyDown);
  // This thread does not put the key up: as far as the guard knows, the station is stuck.
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (guard->cuts() == 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(guard->cuts(), 1u);
  EXPECT_NE(guard->report().find("le garde a relâché l'émetteur"), std::string::npos);
  guard->write_mcr(kMcrKeyUp);
  EXPECT_EQ(line.value(), kMcrKeyUp);
}

}  // namespace
}  // namespace vela::platform::linux_dev
