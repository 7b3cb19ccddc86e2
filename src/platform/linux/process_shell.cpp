// Running a command on the real terminal with posix_spawn, SIGINT left to the command, and
// the closing line and key read on the terminal itself.
#include "platform/linux/process_shell.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/cp437.hpp"
#include "platform/linux/key_decoder.hpp"
#include "platform/linux/signals.hpp"
#include "platform/linux/stop_request.hpp"
#include "platform/station_exit.hpp"

extern char** environ;

namespace vela::platform::linux_dev {

namespace {

// The exit status with which /bin/sh reports a command it could not find or run.
constexpr int kShellNotFound = 127;
constexpr int kShellNotExecutable = 126;

std::string start_failure(const std::string& program, int error) {
  std::string sentence = "Impossible de lancer « " + program + " » : ";
  if (error == ENOENT) {
    sentence += "programme introuvable (est-il installé ?).";
  } else if (error == EACCES || error == EPERM) {
    sentence += "permission refusée.";
  } else if (error == ENOEXEC) {
    sentence += "ce fichier n'est pas un programme.";
  } else if (error == ENOMEM || error == EAGAIN) {
    sentence += "le système manque de ressources, réessayer plus tard.";
  } else {
    sentence += "le système a refusé de le démarrer.";
  }
  return sentence;
}

// How long a command asked to stop (SIGTERM) has before it is killed.
constexpr auto kStopGrace = std::chrono::seconds{1};

// The search path when PATH is unset or empty: the system's standard one, never the current
// folder (an empty PATH would otherwise find ./more or ./grep there).
std::string standard_path() {
  const size_t size = ::confstr(_CS_PATH, nullptr, 0);
  std::string path(size, '\0');
  if (size == 0 || ::confstr(_CS_PATH, path.data(), size) == 0) return "/usr/bin:/bin";
  path.resize(size - 1);
  return "/usr/local/bin:" + path;
}

// The command's environment: the station's own, with the standard PATH when it has none.
class CommandEnvironment {
 public:
  CommandEnvironment() {
    const char* path = std::getenv("PATH");
    search_path_ = path != nullptr && *path != '\0' ? path : standard_path();
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, "PATH=", 5) != 0) pointers_.push_back(*entry);
    }
    path_entry_ = "PATH=" + search_path_;
    pointers_.push_back(path_entry_.data());
    pointers_.push_back(nullptr);
  }
  char** envp() { return pointers_.data(); }
  // `program` as posix_spawn is to run it: a name without '/' is looked up in the search path
  // (the first executable file found); empty when it is nowhere there.
  std::string resolve(const std::string& program) const {
    if (program.find('/') != std::string::npos) return program;
    size_t start = 0;
    while (start <= search_path_.size()) {
      size_t end = search_path_.find(':', start);
      if (end == std::string::npos) end = search_path_.size();
      // An empty entry stands for the current folder, as the shell has it.
      const std::string folder = end > start ? search_path_.substr(start, end - start) : ".";
      const std::string candidate = folder + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return {};
  }

 private:
  std::string search_path_;
  std::string path_entry_;
  std::vector<char*> pointers_;
};

// Waits for the child; when the station is asked to stop, the command is asked too (SIGTERM)
// and killed after a short grace. The stop signal may land on any thread: the wait looks at the
// request every few milliseconds and wakes at once on the signals' wake-up pipe. Returns the
// wait status.
int wait_for(pid_t child) {
  int status = 0;
  std::optional<std::chrono::steady_clock::time_point> kill_at;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0 && errno != EINTR) return 0;
    if (stop_requested() != 0 && !kill_at) {
      ::kill(child, SIGTERM);
      kill_at = std::chrono::steady_clock::now() + kStopGrace;
    }
    if (kill_at && std::chrono::steady_clock::now() >= *kill_at) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return 0;
      }
      return status;
    }
    pollfd wake{wake_fd(), POLLIN, 0};
    if (::poll(&wake, wake_fd() >= 0 ? 1 : 0, kill_at ? 10 : 50) > 0) drain_wake();
  }
}

// Restores a signal's disposition when it goes out of scope.
class SignalIgnored {
 public:
  explicit SignalIgnored(int sig) : sig_(sig) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(sig_, &ignore, &saved_);
  }
  ~SignalIgnored() { ::sigaction(sig_, &saved_, nullptr); }
  SignalIgnored(const SignalIgnored&) = delete;
  SignalIgnored& operator=(const SignalIgnored&) = delete;

 private:
  int sig_;
  struct sigaction saved_ {};
};

}  // namespace

void ProcessShell::system(const std::string& command_line, std::string_view closing_line) {
  hand_over({"/bin/sh", "-c", command_line}, true, closing_line);
}

void ProcessShell::run(const std::vector<std::string>& argv, std::string_view closing_line) {
  hand_over(argv, false, closing_line);
}

void ProcessShell::say(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(out_fd_, text.data(), text.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

int ProcessShell::spawn_and_wait(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -ENOENT;
  std::vector<char*> args;
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (in_fd_ != STDIN_FILENO) posix_spawn_file_actions_adddup2(&actions, in_fd_, STDIN_FILENO);
  if (out_fd_ != STDOUT_FILENO) posix_spawn_file_actions_adddup2(&actions, out_fd_, STDOUT_FILENO);
  // The command's errors go to the terminal too, also when the station's own standard error
  // was sent to a file: the operator must see them, and a pager reads its keys from there.
  if (out_fd_ != STDOUT_FILENO || ::isatty(STDERR_FILENO) == 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd_, STDERR_FILENO);
  }
  // The command starts with the default actions for the signals the station handles or
  // ignores, and with nothing blocked.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGQUIT, SIGPIPE, SIGTSTP}) {
    sigaddset(&defaults, sig);
  }
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  // The command runs at normal priority, whatever the keying took: a busy command at real-time
  // priority would starve a core and the keyer.
  sched_param normal{};
  normal.sched_priority = 0;
  posix_spawnattr_setschedpolicy(&attributes, SCHED_OTHER);
  posix_spawnattr_setschedparam(&attributes, &normal);
  posix_spawnattr_setflags(
      &attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSCHEDULER);

  // The terminal's Ctrl-C and Ctrl-\ are for the command only.
  const SignalIgnored no_interrupt(SIGINT);
  const SignalIgnored no_quit(SIGQUIT);
  CommandEnvironment environment;
  const std::string program = environment.resolve(argv[0]);
  if (program.empty()) {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return -ENOENT;
  }
  pid_t child = -1;
  const int error = ::posix_spawn(&child, program.c_str(), &actions, &attributes, args.data(),
                                  environment.envp());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return -error;
  return wait_for(child);
}

bool ProcessShell::read_closing_key() {
  termios saved{};
  const bool tty = ::tcgetattr(in_fd_, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(in_fd_, TCSANOW, &raw);
  }
  // Byte by byte through the key decoder, so that all the bytes of one key (a function key's
  // sequence, a UTF-8 character) are taken and nothing of the next key.
  KeyDecoder decoder;
  bool got_key = false;
  bool started = false;
  while (stop_requested() == 0) {
    const int wait_ms = decoder.escape_pending() ? 50 : -1;
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_fd(), POLLIN, 0}};
    const int ready = ::poll(fds, wake_fd() >= 0 ? 2 : 1, wait_ms);
    if (ready < 0) continue;  // EINTR: look at the stop request again
    if (ready == 0) {
      got_key = true;  // a lone Escape
      break;
    }
    if (fds[1].revents & POLLIN) drain_wake();
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    uint8_t byte = 0;
    const ssize_t n = ::read(in_fd_, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      got_key = started;  // the end of input after part of a key still ends the wait
      break;
    }
    started = true;
    decoder.feed(byte);
    if (decoder.idle()) {
      got_key = true;
      break;
    }
  }
  if (tty) ::tcsetattr(in_fd_, TCSANOW, &saved);
  return got_key;
}

void ProcessShell::hand_over(const std::vector<std::string>& argv, bool through_shell,
                             std::string_view closing_line) {
  screen_.suspend();
  const int status = spawn_and_wait(argv);
  if (status < 0) {
    say(start_failure(argv.empty() ? std::string() : argv[0], -status) + "\r\n");
  } else if (through_shell && WIFEXITED(status) &&
             (WEXITSTATUS(status) == kShellNotFound ||
              WEXITSTATUS(status) == kShellNotExecutable)) {
    say("La commande n'a pas pu être lancée : programme introuvable ou non exécutable.\r\n");
  }
  bool got_key = false;
  if (stop_requested() == 0) {
    say(cp437_to_utf8(closing_line));
    got_key = read_closing_key();
  }
  screen_.resume();
  throw_if_stop_requested();
  if (!got_key) {
    throw StationExit{kExitEndOfInput,
                      "le terminal a été fermé (fin de l'entrée clavier) : émetteur relâché"};
  }
}

}  // namespace vela::platform::linux_dev
