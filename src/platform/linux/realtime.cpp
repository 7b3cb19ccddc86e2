// Real-time scheduling and memory locking for the keying thread, taken when allowed, and the
// operator's sentence about them.
#include "platform/linux/realtime.hpp"

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>

namespace vela::platform::linux_dev {

namespace {

constexpr int kCapIpcLock = 14;

// Whether the process holds CAP_IPC_LOCK in its effective set (from /proc, without libcap).
bool has_capability(int capability) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) != 0) continue;
    std::istringstream hex(line.substr(7));
    uint64_t mask = 0;
    hex >> std::hex >> mask;
    return ((mask >> capability) & 1U) != 0;
  }
  return false;
}

}  // namespace

RealtimeStatus acquire_realtime(int priority) {
  RealtimeStatus status;
  sched_param param{};
  param.sched_priority = priority;
  if (sched_setscheduler(0, SCHED_FIFO, &param) == 0) {
    status.fifo = true;
    status.priority = priority;
  }
  // With a finite RLIMIT_MEMLOCK and no CAP_IPC_LOCK, MCL_FUTURE would make later allocations
  // fail once the limit is reached: lock only with an unlimited limit or the capability.
  rlimit limit{};
  const bool unlimited = getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
  if (unlimited || has_capability(kCapIpcLock)) {
    status.memory_locked = mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
  }
  return status;
}

bool set_thread_priority(int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return sched_setscheduler(0, SCHED_FIFO, &param) == 0;
}

std::string realtime_sentence(const RealtimeStatus& status) {
  if (status.fifo && status.memory_locked) {
    return "priorité temps réel " + std::to_string(status.priority) + " et mémoire verrouillée";
  }
  std::string missing;
  if (!status.fifo) missing = "sans priorité temps réel";
  if (!status.memory_locked)
    missing += missing.empty() ? "sans verrouillage mémoire" : " ni verrouillage mémoire";
  return missing +
         " : la manipulation peut trembler si la machine est chargée (voir le README : setcap "
         "cap_sys_nice,cap_ipc_lock+ep, ou rtprio et memlock dans limits.conf)";
}

}  // namespace vela::platform::linux_dev
