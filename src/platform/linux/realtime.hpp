// Real-time scheduling for precise keying: SCHED_FIFO at a modest priority and locked memory
// when the system allows them; the station keeps working without either.
#pragma once

#include <cstdint>
#include <string>

namespace vela::platform::linux_dev {

// A modest priority: above every ordinary process, below the kernel's own real-time threads
// (interrupt threads run at 50).
inline constexpr int kRealtimePriority = 10;

struct RealtimeStatus {
  bool fifo = false;           // the calling thread (and threads it starts later) run SCHED_FIFO
  int priority = 0;            // its real-time priority when fifo
  bool memory_locked = false;  // mlockall(MCL_CURRENT | MCL_FUTURE) took effect
};

// Tries both; never fails. Call it from the main thread before starting other threads, which
// then inherit the policy.
RealtimeStatus acquire_realtime(int priority = kRealtimePriority);

// Moves the calling thread to another SCHED_FIFO priority; false when it could not.
bool set_thread_priority(int priority);

// One sentence for the operator on what was obtained and, when something is missing, how to
// grant it.
std::string realtime_sentence(const RealtimeStatus& status);

}  // namespace vela::platform::linux_dev
