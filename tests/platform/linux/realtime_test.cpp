// Real-time scheduling: what acquire_realtime reports is what the process really got, and the
// sentence tells the operator how to grant what is missing.
#include "platform/linux/realtime.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace vela::platform::linux_dev {
namespace {

// The address and thread sanitizers replace mlockall with a call that locks nothing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMlockLocks = false;
#else
constexpr bool kMlockLocks = true;
#endif

// Locked memory of this process in kB, from /proc.
long locked_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(Realtime, ReportsExactlyWhatTheProcessObtained) {
  // In a child, so that the test process keeps its own scheduling and memory.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const RealtimeStatus got = acquire_realtime();
    const int policy = sched_getscheduler(0);
    sched_param param{};
    sched_getparam(0, &param);
    int code = 0;
    if (got.fifo != (policy == SCHED_FIFO)) code |= 1;
    if (got.fifo && got.priority != param.sched_priority) code |= 2;
    if (kMlockLocks && got.memory_locked != (locked_kb() > 0)) code |= 4;
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: policy, 2: priority, 4: memory lock mismatch";
}

TEST(Realtime, AThreadStartedAboveTheKeyingPriorityStaysAboveIt) {
  // The watchdog's order of start: raise, start the thread, come back down.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!acquire_realtime(kRealtimePriority + 1).fifo)
      _exit(0);  // not allowed here: nothing to check
    int watcher_priority = -1;
    std::thread watcher([&] {
      sched_param p{};
      int policy = 0;
      pthread_getschedparam(pthread_self(), &policy, &p);
      watcher_priority = policy == SCHED_FIFO ? p.sched_priority : -1;
    });
    watcher.join();
    if (!set_thread_priority(kRealtimePriority)) _exit(1);
    sched_param own{};
    sched_getparam(0, &own);
    _exit(watcher_priority == kRealtimePriority + 1 && own.sched_priority == kRealtimePriority ? 0
                                                                                               : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: could not lower, 2: priorities not as expected";
}

TEST(Realtime, SentenceNamesWhatIsMissingAndHowToGrantIt) {
  struct Case {
    RealtimeStatus status;
    const char* expected;
    bool hint;
  };
  const Case cases[] = {
      {{true, 10, true}, "priorité temps réel 10", false},
      {{false, 0, true}, "sans priorité temps réel", true},
      {{true, 10, false}, "sans verrouillage mémoire", true},
      {{false, 0, false}, "ni verrouillage mémoire", true},
  };
  for (const auto& c : cases) {
    const std::string s = realtime_sentence(c.status);
    SCOPED_TRACE(s);
    EXPECT_NE(s.find(c.expected), std::string::npos);
    EXPECT_EQ(s.find("setcap") != std::string::npos, c.hint);
  }
}

}  // namespace
}  // namespace vela::platform::linux_dev
