// The keying guard: a small process of its own, forked by the station, that drops the keying
// and PTT lines when a key-down outlasts its limit while the station cannot (stopped, frozen,
// stuck in a system call) and when the station ends with the key down (killed).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/modem_control.hpp"
#include "platform/types.hpp"

namespace vela::platform::linux_dev {

// What the guard acts on when it drops the line: the port (its DTR and RTS are dropped with
// TIOCMBIC) and the keying trace (a key-up line is appended); either may be absent (-1).
struct GuardTargets {
  int port_fd = -1;
  int trace_fd = -1;
};

class KeyingGuard : public ModemControl {
 public:
  // How long the key-down that starts now may last (asked at each key-down edge).
  using LimitSource = std::function<Nanos()>;
  // The guard acts this long after the limit, so that the station's own watchdog, when it
  // runs, puts the key up first.
  static constexpr Nanos kLateness = std::chrono::milliseconds{30};

  // Forks the guard. Returns null when the system refused (`error` then says why).
  static std::unique_ptr<KeyingGuard> start(ModemControl& line, LimitSource limit,
                                            GuardTargets targets, std::string& error);
  // Ends the guard (it sees its pipe close) and waits for it.
  ~KeyingGuard() override;
  KeyingGuard(const KeyingGuard&) = delete;
  KeyingGuard& operator=(const KeyingGuard&) = delete;

  // Tells the guard of a key-down edge (when it starts, how long it may last), then passes the
  // value on; at key up, passes it on, then tells the guard.
  void write_mcr(uint8_t value) override;

  // Key-downs the guard cut so far.
  uint32_t cuts() const;
  // One sentence for the operator about the guard's last cut, empty when it cut nothing.
  std::string report() const;
  pid_t pid() const { return pid_; }

  // The page the station and the guard share (mapped before the fork).
  struct Page {
    std::atomic<int64_t> down_since{0};  // CLOCK_MONOTONIC ns of the key-down, 0 when up
    std::atomic<int64_t> limit{0};       // its limit, ns
    std::atomic<uint32_t> cuts{0};
    std::atomic<int64_t> cut_after{0};  // how long the last cut key-down had lasted, ns
  };
  // Shared between two processes: only atomics that need no lock.
  static_assert(std::atomic<int64_t>::is_always_lock_free &&
                std::atomic<uint32_t>::is_always_lock_free);

 private:
  KeyingGuard(ModemControl& line, LimitSource limit, Page* page, pid_t pid, int pipe_fd);

  ModemControl& line_;
  LimitSource limit_;
  Page* page_;
  pid_t pid_;
  int pipe_fd_;                    // write end: closed (by exit or by death) when the station ends
  std::atomic<bool> down_{false};  // written by the station and by its watchdog's cut
};

}  // namespace vela::platform::linux_dev
