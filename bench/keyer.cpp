// Keying precision on the real Linux path: a 99-character message keyed at the MS speed and at
// a 1 ms dot through LinuxClock and SerialModemControl, then through the station's whole keying
// path (watchdog, guard, trace), every DTR edge timed at the port's ioctl against its ideal.
#include "morse/keyer.hpp"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "morse/conversion.hpp"
#include "morse/key_down_limit.hpp"
#include "morse/speed.hpp"
#include "platform/common/keying_watchdog.hpp"
#include "platform/console.hpp"
#include "platform/devices.hpp"
#include "platform/line_input.hpp"
#include "platform/linux/keying_guard.hpp"
#include "platform/linux/keying_trace.hpp"
#include "platform/linux/linux_clock.hpp"
#include "platform/linux/realtime.hpp"
#include "platform/linux/serial_io.hpp"
#include "platform/linux/serial_modem_control.hpp"
#include "platform/station_exit.hpp"
#include "station/station.hpp"

namespace {

using vela::platform::Nanos;
namespace pl = vela::platform;
namespace ld = vela::platform::linux_dev;

Nanos monotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::chrono::seconds{ts.tv_sec} + Nanos{ts.tv_nsec};
}

Nanos cpu_time() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  using std::chrono::microseconds;
  using std::chrono::seconds;
  return seconds{u.ru_utime.tv_sec + u.ru_stime.tv_sec} +
         microseconds{u.ru_utime.tv_usec + u.ru_stime.tv_usec};
}

// Where the kernel would be: stamps every change of DTR with CLOCK_MONOTONIC.
class StampingIo : public ld::SerialIo {
 public:
  StampingIo() { edges.reserve(20000); }
  int get_lines(int& bits) override {
    bits = lines_;
    return 0;
  }
  int set_lines(int bits) override { return apply(lines_ | bits); }
  int clear_lines(int bits) override { return apply(lines_ & ~bits); }
  int wait_change(int) override { return EINVAL; }
  int counters(ld::LineCounters&) override { return EINVAL; }

  struct Edge {
    Nanos when;
    bool down;
  };
  std::vector<Edge> edges;

 private:
  int apply(int next) {
    const Nanos t = monotonic();
    if ((next ^ lines_) & ld::kLineDtr) edges.push_back({t, (next & ld::kLineDtr) != 0});
    lines_ = next;
    return 0;
  }
  int lines_ = 0;
};

// The devices the keyer does not use.
class NullKeyboard : public pl::Keyboard {
 public:
  bool kbhit() override { return false; }
  int getch() override { throw pl::StationExit{pl::kExitEndOfInput, {}}; }
  pl::Shifts shifts() override { return {}; }
  void idle() override {}
  void ignore_break_keys() override {}
};
class NullReceiveLine : public pl::ReceiveLine {
 public:
  pl::LineHandler vector() override { return handler_; }
  void set_vector(pl::LineHandler h) override { handler_ = std::move(h); }
  void set_interrupt_enable(uint8_t) override {}
  void set_irq_masked(bool) override {}

 private:
  pl::LineHandler handler_;
};
class NullSpeaker : public pl::Speaker {
 public:
  void gate_off() override {}
  void echo_flip(Nanos) override {}
  void begin_playback() override {}
  void wait_steps(uint32_t) override {}
  void flip() override {}
  void play_sound(std::span<const float>, uint32_t) override {}
  void end_playback() override {}
  std::string status() override { return {}; }
};
class NullShell : public pl::Shell {
 public:
  void system(const std::string&, std::string_view) override {}
  void run(const std::vector<std::string>&, std::string_view) override {}
};

double us(Nanos n) {
  return static_cast<double>(n.count()) / 1000.0;
}

struct Spread {
  double p50 = 0, p99 = 0, max = 0;
};

Spread spread(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  auto at = [&](double p) {
    const auto i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
  };
  return {at(0.50), at(0.99), v.back()};
}

// Ideal DTR edges of an element string, in keyer iterations from the start of the sending:
// before every character one dot-length of silence, then a dot (pt), a dash (3 pt) or two more
// dot-lengths of silence.
std::vector<uint64_t> ideal_edges(const std::string& strang, uint64_t pt) {
  std::vector<uint64_t> out;
  uint64_t t = 0;
  for (char c : strang) {
    t += pt;
    if (c == '1' || c == '2') {
      out.push_back(t);
      t += c == '1' ? pt : 3 * pt;
      out.push_back(t);
    } else {
      t += 2 * pt;
    }
  }
  return out;
}

struct Figures {
  size_t edges = 0;
  Spread edge, mark, space;
  Spread edge_median;  // errors around the median offset: a late first edge does not tilt them
  double last_edge_error = 0;  // signed, us: drift over the whole sending
  double seconds = 0;
  double cpu_percent = 0;
};

// Compares measured edges with ideal edge times (both anchored at the first edge).
Figures compare(const std::vector<StampingIo::Edge>& got, const std::vector<Nanos>& ideal,
                Nanos wall, Nanos cpu) {
  Figures f;
  f.edges = got.size();
  f.seconds = us(wall) / 1e6;
  f.cpu_percent = 100.0 * us(cpu) / us(wall);
  if (got.size() != ideal.size() || got.empty()) return f;
  std::vector<double> edge, mark, space;
  for (size_t i = 0; i < got.size(); ++i) {
    const Nanos measured = got[i].when - got[0].when;
    const Nanos wanted = ideal[i] - ideal[0];
    edge.push_back(std::abs(us(measured - wanted)));
    if (i + 1 == got.size()) f.last_edge_error = us(measured - wanted);
    if (i > 0) {
      const double err = std::abs(us((got[i].when - got[i - 1].when) - (ideal[i] - ideal[i - 1])));
      (got[i - 1].down ? mark : space).push_back(err);
    }
  }
  f.edge = spread(edge);
  std::vector<double> offsets;
  for (size_t i = 0; i < got.size(); ++i)
    offsets.push_back(us((got[i].when - got[0].when) - (ideal[i] - ideal[0])));
  std::vector<double> sorted = offsets;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  const double median = sorted[sorted.size() / 2];
  for (double& o : offsets) o = std::abs(o - median);
  f.edge_median = spread(offsets);
  f.mark = spread(mark);
  f.space = spread(space);
  return f;
}

void print(const char* what, double dot_us, const Figures& f) {
  std::printf("%-34s dot %8.1f us  %4zu edges  %5.2f s  CPU %5.1f %% of a core\n", what, dot_us,
              f.edges, f.seconds, f.cpu_percent);
  std::printf(
      "    edge error (first edge anchor)  p50 %7.1f  p99 %7.1f  max %7.1f us   last edge %+7.1f "
      "us\n",
      f.edge.p50, f.edge.p99, f.edge.max, f.last_edge_error);
  std::printf("    edge error around the median offset  p50 %7.1f  p99 %7.1f  max %7.1f us\n",
              f.edge_median.p50, f.edge_median.p99, f.edge_median.max);
  std::printf("    mark error  p50 %7.1f  p99 %7.1f  max %7.1f us\n", f.mark.p50, f.mark.p99,
              f.mark.max);
  std::printf("    space error p50 %7.1f  p99 %7.1f  max %7.1f us\n", f.space.p50, f.space.p99,
              f.space.max);
}

// The machine's own wake-up latency: 1 ms absolute-deadline sleeps, wake minus deadline.
Spread wake_latency(int rounds) {
  std::vector<double> late;
  Nanos deadline = monotonic();
  for (int i = 0; i < rounds; ++i) {
    deadline += std::chrono::milliseconds{1};
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(deadline.count() % 1'000'000'000);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    late.push_back(us(monotonic() - deadline));
  }
  return spread(late);
}

// A stand-in element string of about the length of a 99-character message, for a build whose
// conversion is not there yet: the edge figures depend only on the rhythm, not on the letters.
std::string stand_in_elements() {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < 450) {
    x = x * 1103515245u + 12345u;
    const uint32_t r = (x >> 16) % 8;
    s += r < 3 ? '1' : r < 6 ? '2' : ' ';
    if (r % 3 == 0) s += ' ';
  }
  return s + ' ';
}

}  // namespace

int main(int argc, char** argv) {
  const bool want_realtime = !(argc > 1 && std::strcmp(argv[1], "--no-rt") == 0);
  if (want_realtime) {
    std::printf("scheduling: %s\n", ld::realtime_sentence(ld::acquire_realtime()).c_str());
  } else {
    std::printf("scheduling: ordinary (--no-rt)\n");
  }

  ld::LinuxClock clock;  // also sets this thread's timer slack, as in the station
  const Spread wake = wake_latency(2000);
  std::printf(
      "machine wake-up latency (1 ms absolute clock_nanosleep, 2000 wakes): p50 %.1f  "
      "p99 %.1f  max %.1f us\n",
      wake.p50, wake.p99, wake.max);

  StampingIo io;
  ld::SerialModemControl control(io, "banc d'essai");
  pl::Console console;
  NullKeyboard keyboard;
  pl::LineInput input(keyboard, console);
  NullReceiveLine rx;
  NullSpeaker speaker;
  NullShell shell;
  vela::Station s(pl::Devices{console, keyboard, input, control, rx, speaker, clock, shell});

  const Nanos calib_start = monotonic();
  vela::calcul(s);
  std::printf("calibration: fact %u in %.2f s\n", s.st.fact, us(monotonic() - calib_start) / 1e6);

  const std::string message =
      "CQ CQ CQ DE QQ0QQ QQ0QQ QQ0QQ PSE K TEST MS 73 CQ DE QQ0QQ QQ0QQ AR SK 1234567890 "
      "THE QUICK BROWN FX";
  std::snprintf(s.st.string, sizeof s.st.string, "%s", message.c_str());
  vela::conversion(s);
  std::string strang = s.st.strang;
  std::printf("message: %zu characters, element string %zu characters\n", std::strlen(s.st.string),
              strang.size());

  // 1. The keyer itself (txx) at the MS speed and at a 1 ms dot.
  const Nanos normal_dot = vela::duree_iterations(s.st.fact, s.st.fact);
  if (strang.empty() || s.st.fact < 8 || normal_dot <= Nanos{0}) {
    std::printf(
        "keyer (txx): not measured: this build's conversion, calibration or keyer "
        "timing is still a placeholder\n");
  } else {
    const uint32_t ms_pt = s.st.fact >> 3;
    const auto one_ms_pt = static_cast<uint32_t>(
        std::max<int64_t>(1, static_cast<int64_t>(s.st.fact) * 1'000'000 / normal_dot.count()));
    for (auto [label, pt] : {std::pair{"keyer txx, MS speed (fact/8)", ms_pt},
                             std::pair{"keyer txx, dot near 1 ms", one_ms_pt}}) {
      s.st.pt = pt;
      control.write_mcr(pl::kMcrKeyUp);
      io.edges.clear();
      std::vector<Nanos> ideal;
      for (uint64_t it : ideal_edges(strang, pt))
        ideal.push_back(vela::duree_iterations(it, s.st.fact));
      const Nanos c0 = cpu_time(), w0 = monotonic();
      vela::txx(s);
      const Nanos wall = monotonic() - w0, cpu = cpu_time() - c0;
      if (io.edges.size() != ideal.size()) {
        std::printf("%s: %zu edges keyed, %zu expected: not compared\n", label, io.edges.size(),
                    ideal.size());
        continue;
      }
      print(label, us(vela::duree_iterations(pt, s.st.fact)), compare(io.edges, ideal, wall, cpu));
    }
  }

  // 2. The station's whole keying path at the MS speed, as a run with --port and --trace-keying
  // has it: watchdog (its own thread), guard (its own process), trace (a file), then the port.
  if (!strang.empty() && s.st.fact >= 8) {
    char trace_path[] = "/tmp/bench_keyer_trace_XXXXXX";
    const int trace_fd = mkstemp(trace_path);
    if (trace_fd >= 0) close(trace_fd);
    ld::KeyingTrace trace(control, clock, trace_path);
    const vela::StationState* speed = nullptr;
    const auto limit = [&speed] { return vela::duree_max_cle_baissee(speed->pt, speed->fact); };
    std::string refused;
    auto guard = ld::KeyingGuard::start(trace, limit, {-1, trace.fd()}, refused);
    if (!guard) {
      std::printf("station path: not measured: %s\n", refused.c_str());
    } else {
      pl::KeyingWatchdog watchdog(*guard, limit);
      vela::Station path(
          pl::Devices{console, keyboard, input, watchdog, rx, speaker, clock, shell});
      path.st.fact = s.st.fact;
      std::memcpy(path.st.strang, s.st.strang, sizeof path.st.strang);
      speed = &path.st;
      path.st.pt = s.st.fact >> 3;
      watchdog.write_mcr(pl::kMcrKeyUp);
      io.edges.clear();
      std::vector<Nanos> ideal;
      for (uint64_t it : ideal_edges(strang, path.st.pt))
        ideal.push_back(vela::duree_iterations(it, path.st.fact));
      const Nanos c0 = cpu_time(), w0 = monotonic();
      vela::txx(path);
      const Nanos wall = monotonic() - w0, cpu = cpu_time() - c0;
      if (io.edges.size() == ideal.size()) {
        print("station path (watchdog, guard, trace), MS",
              us(vela::duree_iterations(path.st.pt, path.st.fact)),
              compare(io.edges, ideal, wall, cpu));
        std::printf("    watchdog cuts %u, guard cuts %u, trace lines lost %u\n", watchdog.trips(),
                    guard->cuts(), trace.lost());
      } else {
        std::printf("station path: %zu edges keyed, %zu expected: not compared\n", io.edges.size(),
                    ideal.size());
      }
    }
    unlink(trace_path);
  }

  // 3. The platform path alone: the same rhythm keyed by absolute deadlines through
  // LinuxClock::wait_until and SerialModemControl::write_mcr (9 then 8, as the keyer writes).
  if (strang.empty()) {
    strang = stand_in_elements();
    std::printf("platform path: stand-in element string of %zu characters\n", strang.size());
  }
  for (auto [label, dot] : {std::pair{"platform path, 6 ms dot", Nanos{6'000'000}},
                            std::pair{"platform path, 1 ms dot", Nanos{1'000'000}}}) {
    control.write_mcr(pl::kMcrKeyUp);
    io.edges.clear();
    // Edges in dots (pt = 1 iteration per dot).
    std::vector<Nanos> ideal;
    for (uint64_t it : ideal_edges(strang, 1)) ideal.push_back(dot * static_cast<int64_t>(it));
    const Nanos c0 = cpu_time(), w0 = monotonic();
    const Nanos start = clock.now() + std::chrono::milliseconds{2};
    for (size_t i = 0; i < ideal.size(); ++i) {
      clock.wait_until(start + ideal[i]);
      const uint8_t v = (i % 2 == 0) ? pl::kMcrKeyDown : pl::kMcrKeyUp;
      control.write_mcr(v);
      control.write_mcr(v);
    }
    const Nanos wall = monotonic() - w0, cpu = cpu_time() - c0;
    print(label, us(dot), compare(io.edges, ideal, wall, cpu));
    std::printf("    spin margin now %.1f us\n", us(clock.margin()));
  }
  return 0;
}
