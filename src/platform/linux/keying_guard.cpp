// The keying guard's process: it watches a shared page holding the key-down in progress and
// a pipe from the station, with nothing but system calls (it is forked from a process that may
// already run threads), and drops DTR and RTS itself when the station cannot.
#include "platform/linux/keying_guard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace vela::platform::linux_dev {

namespace {

constexpr uint8_t kDtr = 0x01;
// How often the guard looks at the shared page when no deadline is nearer. A key-down's limit is
// at least half a second: a key-down is always seen long before its deadline.
constexpr int kLookMillis = 50;

int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Prepared before the fork: the guard itself formats nothing.
struct GuardTexts {
  char died[256];
};

void write_all(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: DTR and RTS dropped, and a key-up line in the trace.
void drop_lines(const GuardTargets& targets) {
  if (targets.port_fd >= 0) {
    const int bits = TIOCM_DTR | TIOCM_RTS;
    while (::ioctl(targets.port_fd, TIOCMBIC, &bits) != 0 && errno == EINTR) {
    }
  }
  if (targets.trace_fd >= 0) {
    // "<ns> 08": the value the station writes for key up, by hand (no stdio after the fork).
    char line[32];
    char digits[24];
    int64_t now = monotonic_ns();
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + now % 10);
      now /= 10;
    } while (now > 0 && n < sizeof digits);
    size_t at = 0;
    while (n > 0) line[at++] = digits[--n];
    std::memcpy(line + at, " 08\n", 4);
    write_all(targets.trace_fd, line, at + 4);
  }
}

[[noreturn]] void guard_main(KeyingGuard::Page* page, int pipe_fd, GuardTargets targets,
                             const GuardTexts& texts) {
  // Out of the station's process group: the terminal's job control (Ctrl-Z, a stop sent to
  // the group) does not stop the guard; its signals are not the guard's business.
  ::setpgid(0, 0);
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGUSR1, SIGUSR2,
                  SIGALRM, SIGWINCH}) {
    ::signal(sig, SIG_IGN);
  }
  // A SIGTERM sent to the guard itself ends it (the station keeps its own watchdog), rather than
  // running the station's handler, inherited through the fork.
  ::signal(SIGTERM, SIG_DFL);
  int64_t handled = 0;  // the key-down already cut
  for (;;) {
    // The station tells nothing on its keying path but the page: the guard looks at it at
    // least every kLookMillis, and wakes at the deadline of a key-down in progress.
    const int64_t since = page->down_since.load();
    int timeout_ms = kLookMillis;
    int64_t deadline = 0;
    if (since != 0 && since != handled) {
      deadline = since + page->limit.load() + KeyingGuard::kLateness.count();
      const int64_t left = deadline - monotonic_ns();
      if (left < int64_t{kLookMillis} * 1'000'000) {
        timeout_ms = left <= 0 ? 0 : static_cast<int>(left / 1'000'000 + 1);
      }
    }
    pollfd station{pipe_fd, POLLIN, 0};
    const int ready = ::poll(&station, 1, timeout_ms);
    if (ready > 0) {
      char byte;
      const ssize_t n = ::read(pipe_fd, &byte, 1);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        // The station has ended. With the key down it was killed in a mark: the line is
        // dropped here, before the kernel's HUPCL could (the guard still holds the port).
        if (page->down_since.load() != 0) {
          drop_lines(targets);
          write_all(STDERR_FILENO, texts.died, std::strlen(texts.died));
        }
        ::_exit(0);
      }
      continue;
    }
    if (deadline == 0 || page->down_since.load() != since || monotonic_ns() < deadline) continue;
    drop_lines(targets);
    handled = since;
    page->cut_after.store(monotonic_ns() - since);
    page->cuts.fetch_add(1);
  }
}

std::string seconds_text(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(ns) / 1e9);
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == '.') *c = ',';  // decimal comma for French text
  }
  return text;
}

}  // namespace

std::unique_ptr<KeyingGuard> KeyingGuard::start(ModemControl& line, LimitSource limit,
                                                GuardTargets targets, std::string& error) {
  void* shared =
      ::mmap(nullptr, sizeof(Page), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    error = std::string("garde de manipulation : mémoire partagée refusée (") +
            std::strerror(errno) + ")";
    return nullptr;
  }
  Page* page = new (shared) Page;
  // The station holds the write end; the guard reads its end of file when the station ends,
  // however it ends. Close-on-exec: a command started from the station must not keep it open.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("garde de manipulation : tube refusé (") + std::strerror(errno) + ")";
    ::munmap(shared, sizeof(Page));
    return nullptr;
  }
  GuardTexts texts{};
  std::snprintf(texts.died, sizeof texts.died, "%s",
                "vela : sécurité de manipulation : la station s'est arrêtée clé baissée ; le "
                "garde a relâché l'émetteur.\n");
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("garde de manipulation : processus refusé (") + std::strerror(errno) + ")";
    ::close(fds[0]);
    ::close(fds[1]);
    ::munmap(shared, sizeof(Page));
    return nullptr;
  }
  if (pid == 0) {
    ::close(fds[1]);
    guard_main(page, fds[0], targets, texts);
  }
  ::close(fds[0]);
  return std::unique_ptr<KeyingGuard>(new KeyingGuard(line, std::move(limit), page, pid, fds[1]));
}

KeyingGuard::KeyingGuard(ModemControl& line, LimitSource limit, Page* page, pid_t pid, int pipe_fd)
    : line_(line), limit_(std::move(limit)), page_(page), pid_(pid), pipe_fd_(pipe_fd) {}

KeyingGuard::~KeyingGuard() {
  ::close(pipe_fd_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  page_->~Page();
  ::munmap(page_, sizeof(Page));
}

void KeyingGuard::write_mcr(uint8_t value) {
  const bool down = (value & kDtr) != 0;
  if (down && !down_.exchange(true)) {
    page_->limit.store(limit_().count());
    page_->down_since.store(monotonic_ns());
  }
  if (!down) down_.store(false);
  if (!down) {
    line_.write_mcr(value);
    page_->down_since.store(0);
    return;
  }
  try {
    line_.write_mcr(value);
  } catch (...) {
    page_->down_since.store(0);  // a failed line was left dropped
    down_.store(false);
    throw;
  }
}

uint32_t KeyingGuard::cuts() const {
  return page_->cuts.load();
}

std::string KeyingGuard::report() const {
  if (cuts() == 0) return {};
  return "sécurité de manipulation : la station n'a pas relâché la clé après " +
         seconds_text(page_->cut_after.load()) +
         " s (arrêtée ou bloquée) ; le garde a relâché l'émetteur";
}

}  // namespace vela::platform::linux_dev
