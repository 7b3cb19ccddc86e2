// The serial receive line's thread: waits on modem-line changes, falls back to polling when
// the port cannot wait, and is woken by a signal when the line is destroyed.
#include "platform/linux/dsr_receive_line.hpp"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace vela::platform::linux_dev {

namespace {

constexpr int kWatchedLines = kLineDsr | kLineCts | kLineCd | kLineRi;

// The signal that breaks the thread out of a blocked wait at shutdown. Its handler does
// nothing and is installed without SA_RESTART, so the wait returns EINTR.
int wake_signal() {
  return SIGRTMIN + 4;
}

void on_wake_signal(int) {}

void install_wake_signal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_handler = on_wake_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(wake_signal(), &sa, nullptr);
  });
}

}  // namespace

DsrReceiveLine::DsrReceiveLine(SerialIo& io, Clock& clock) : io_(io), clock_(clock) {
  install_wake_signal();
  have_counters_ = io_.counters(last_counters_) == 0;
  if (io_.get_lines(last_lines_) != 0) last_lines_ = 0;
  thread_ = std::thread([this] { run(); });
}

DsrReceiveLine::~DsrReceiveLine() {
  stop_ = true;
  { std::lock_guard lock(mutex_); }
  wake_.notify_all();
  // The signal may land just before the thread enters its wait; repeat until it has left.
  while (!done_.load()) {
    pthread_kill(thread_.native_handle(), wake_signal());
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds{2}, [this] { return done_.load(); });
  }
  thread_.join();
}

std::string DsrReceiveLine::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void DsrReceiveLine::set_status(std::string sentence) {
  std::lock_guard lock(mutex_);
  status_ = std::move(sentence);
}

void DsrReceiveLine::pause(std::chrono::milliseconds period) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, period, [this] { return stop_.load(); });
}

void DsrReceiveLine::run() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, wake_signal());
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);

  bool polling = false;
  while (!stop_.load()) {
    if (polling) {
      pause(std::chrono::milliseconds{1});
      if (stop_.load()) break;
      take_change(clock_.now());
      continue;
    }
    const int rc = io_.wait_change(kWatchedLines);
    if (stop_.load()) break;
    if (rc == EINTR) continue;
    if (rc != 0) {
      polling = true;
      set_status(std::string("Le port s\x82rie ne signale pas les changements de DSR (") +
                 std::strerror(rc) +
                 ") : ligne lue chaque milliseconde, r\x82"
                 "ception d\x82"
                 "grad\x82"
                 "e");
      continue;
    }
    take_change(clock_.now());
  }
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
}

void DsrReceiveLine::take_change(Nanos when) {
  uint32_t dsr_changes = 0;
  bool other = false;
  LineCounters now_counters;
  int lines = 0;
  if (have_counters_ && io_.counters(now_counters) == 0) {
    dsr_changes = now_counters.dsr - last_counters_.dsr;
    other = now_counters.cts != last_counters_.cts || now_counters.dcd != last_counters_.dcd ||
            now_counters.rng != last_counters_.rng;
    last_counters_ = now_counters;
  } else if (io_.get_lines(lines) == 0) {
    const int changed = lines ^ last_lines_;
    dsr_changes = (changed & kLineDsr) ? 1 : 0;
    other = (changed & (kLineCts | kLineCd | kLineRi)) != 0;
    last_lines_ = lines;
  } else {
    set_status(
        "Port s\x82rie perdu : r\x82"
        "ception arr\x88t\x82"
        "e");
    pause(std::chrono::milliseconds{100});
    return;
  }
  if (dsr_changes == 0 && !other) return;
  seen_.fetch_add(1);
  if (dsr_changes > 1) missed_.fetch_add(dsr_changes - 1);
  deliver(LineChange{dsr_changes > 0, timer_count_at(when), when});
}

}  // namespace vela::platform::linux_dev
