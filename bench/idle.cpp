// Idle cost of the station: runs vela --sim in a private tmux server at 80 x 25, leaves it at
// the command menu, and prints its CPU use as a share of one core and whether the clock runs.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
      out.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return out;
}

std::string quote(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// CPU seconds of a thread (its /proc/PID/task/TID folder) and its name: the scheduler's own
// count in nanoseconds (schedstat) where the kernel keeps one, else utime + stime, which comes
// in clock ticks and is sampled at them, too coarse for a process that runs 1 % of the time.
double cpu_seconds(const std::string& task_dir, std::string* name = nullptr) {
  std::ifstream stat(task_dir + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t open = line.find('(');
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return -1;
  if (name) *name = line.substr(open + 1, close - open - 1);
  long long run_ns = -1;
  if (std::ifstream(task_dir + "/schedstat") >> run_ns; run_ns >= 0)
    return static_cast<double>(run_ns) * 1e-9;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// write() calls the process has made so far (syscw in /proc/PID/io), -1 if unreadable.
long long write_calls(int pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

// CPU seconds of each thread of a process, by thread id.
std::map<std::string, std::pair<std::string, double>> thread_cpu(int pid) {
  std::map<std::string, std::pair<std::string, double>> threads;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::string name;
    const double seconds = cpu_seconds(entry.path().string(), &name);
    threads[entry.path().filename().string()] = {name, seconds};
  }
  return threads;
}

// CPU seconds of a process: those of its threads, -1 if one cannot be read.
double cpu_seconds(int pid) {
  double sum = 0;
  for (const auto& [tid, thread] : thread_cpu(pid)) {
    if (thread.second < 0) return -1;
    sum += thread.second;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string vela = (fs::path(argv[0]).parent_path() / ".." / "vela").string();
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      vela = arg;
    }
  }
  if (!fs::exists(vela)) {
    std::fprintf(stderr,
                 "bench_idle: %s not found (usage: bench_idle [path/to/vela] "
                 "[--seconds N])\n",
                 vela.c_str());
    return 2;
  }
  vela = fs::canonical(vela).string();

  char dir_template[] = "/tmp/vela-bench.XXXXXX";
  const std::string dir = ::mkdtemp(dir_template);
  const std::string socket = "vela-bench-" + std::to_string(::getpid());
  {
    std::ofstream(dir + "/tmux.conf") << "set -g status off\n";
    std::ofstream(dir + "/inner.sh")
        << "echo $$ > " << quote(dir + "/pid") << "\n"
        << "exec env TERM=tmux-256color LANG=C.UTF-8 " << quote(vela) << " --sim 2>/dev/null\n";
  }
  const std::string tmux = "tmux -L " + socket + " -f " + quote(dir + "/tmux.conf") + " ";
  run(tmux + "new-session -d -s bench -x 80 -y 25 " +
      quote("sh " + quote(dir + "/inner.sh") + "; sleep 600"));

  int pid = 0;
  for (int i = 0; i < 100 && pid == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds{50});
    std::ifstream(dir + "/pid") >> pid;
  }
  int status = 0;
  std::error_code error_ignored;
  if (pid == 0) {
    std::fprintf(stderr, "bench_idle: vela did not start\n");
    status = 1;
  } else {
    // Start-up (calibration) first, then the menu's wait alone is measured.
    std::this_thread::sleep_for(std::chrono::seconds{3});
    auto clock_text = [&] {
      const std::string row = run(tmux + "capture-pane -p -t bench -S 3 -E 3");
      // Row 4 holds "Heure=" then the live clock, HH:MM:SS:hh.
      const size_t at = row.find("Heure=");
      return at == std::string::npos ? std::string("(no clock)") : row.substr(at + 6, 11);
    };
    const std::string clock_before = clock_text();
    const double cpu_before = cpu_seconds(pid);
    const auto threads_before = thread_cpu(pid);
    const long long writes_before = write_calls(pid);
    const auto wall_before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu_after = cpu_seconds(pid);
    const auto threads_after = thread_cpu(pid);
    const long long writes_after = write_calls(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    const std::string clock_after = clock_text();
    const double share = 100.0 * (cpu_after - cpu_before) / wall;
    std::printf("idle at the menu: %.2f%% of one core (%.2f s CPU in %.1f s; target under 1%%)\n",
                share, cpu_after - cpu_before, wall);
    if (writes_before >= 0 && writes_after >= 0) {
      std::printf("  write() calls: %.0f a second (the clock is redrawn 25 times a second)\n",
                  static_cast<double>(writes_after - writes_before) / wall);
    }
    // The main thread runs the menu's waiting loop; the others belong to the devices.
    for (const auto& [tid, after] : threads_after) {
      const auto before = threads_before.find(tid);
      const double spent =
          after.second - (before == threads_before.end() ? 0 : before->second.second);
      std::printf("  thread %s (%s)%s: %.2f%%\n", tid.c_str(), after.first.c_str(),
                  tid == std::to_string(pid) ? ", main" : "", 100.0 * spent / wall);
    }
    const bool advancing =
        clock_before != clock_after && clock_after.find(':') != std::string::npos;
    std::printf("live clock: %s -> %s (%s)\n", clock_before.c_str(), clock_after.c_str(),
                advancing ? "advancing" : "NOT advancing");
    if (!advancing || cpu_before < 0 || cpu_after < 0) status = 1;
  }
  run(tmux + "kill-server 2>/dev/null");
  // The server may leave its socket file behind.
  const char* tmux_dir = std::getenv("TMUX_TMPDIR");
  fs::remove(
      fs::path(tmux_dir ? tmux_dir : "/tmp") / ("tmux-" + std::to_string(::getuid())) / socket,
      error_ignored);
  fs::remove_all(dir, error_ignored);
  return status;
}
