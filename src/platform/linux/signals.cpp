// The station's signal handlers and the self-pipe that wakes the terminal waits.
#include "platform/linux/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "platform/linux/stop_request.hpp"

namespace vela::platform::linux_dev {

namespace {

// The signals whose default action ends the process without a crash (SIGPIPE is ignored).
constexpr int kStopSignals[] = {SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};

int g_wake[2] = {-1, -1};
std::atomic<bool> g_resized{false};
termios g_saved_modes{};
int g_tty_fd = -1;

void wake() {
  if (g_wake[1] < 0) return;
  const char byte = 1;
  // A full pipe already wakes the reader: the result does not matter.
  [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
}

void on_stop_signal(int sig) {
  const int saved_errno = errno;
  request_stop(sig);
  wake();
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  g_resized.store(true);
  wake();
  errno = saved_errno;
}

void on_fatal(int sig) {
  // Only async-signal-safe calls: terminal modes back, then the screen sequences by hand.
  if (g_tty_fd >= 0) {
    ::tcsetattr(g_tty_fd, TCSANOW, &g_saved_modes);
    static const char kReset[] = "\x1b[0m\x1b[?25h\x1b[?2004l\x1b[?1049l\r\n";
    [[maybe_unused]] const ssize_t n = ::write(g_tty_fd, kReset, sizeof kReset - 1);
  }
  // SA_RESETHAND put the default action back: dying of the signal keeps the usual status.
  ::raise(sig);
}

void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(sig, &action, nullptr);
}

}  // namespace

void install_station_signals() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake[0] = g_wake[1] = -1;  // waits then rely on EINTR alone
  }
  // No SA_RESTART: a blocking call returns with EINTR and the wait looks at the request. Every
  // signal whose default action ends the process without a crash takes the same clean way out
  // (key up, terminal restored, a sentence, status 128 + signal).
  for (int sig : kStopSignals) set_handler(sig, on_stop_signal, 0);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) set_handler(sig, on_stop_signal, 0);
  // A trace pipe whose reader went away gives EPIPE on the write, reported after the run.
  set_handler(SIGPIPE, SIG_IGN, 0);
  set_handler(SIGWINCH, on_resize, 0);
  // A stop from the outside (the terminal sends Ctrl-Z as a key) must not freeze the station in
  // the middle of a sending. Ignored before curses starts, it also keeps curses from setting
  // and restoring its own handler around each of its hundred refreshes a second.
  set_handler(SIGTSTP, SIG_IGN, 0);
}

void ignore_interrupt_signal() {
  set_handler(SIGINT, SIG_IGN, 0);
}

int wake_fd() {
  return g_wake[0];
}

void drain_wake() {
  if (g_wake[0] < 0) return;
  char buffer[64];
  while (::read(g_wake[0], buffer, sizeof buffer) > 0) {
  }
}

bool take_resize() {
  return g_resized.exchange(false);
}

void install_fatal_restore(const termios& saved, int tty_fd) {
  g_saved_modes = saved;
  g_tty_fd = tty_fd;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    set_handler(sig, on_fatal, SA_RESETHAND | SA_NODEFER);
  }
}

}  // namespace vela::platform::linux_dev
