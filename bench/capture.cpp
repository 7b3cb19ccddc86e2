// Benchmark of the serial receive line: the highest DSR change rate it follows without losing
// a change, and the CPU its thread uses, through a port double that raises changes on time.
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/dsr_receive_line.hpp"
#include "support/timed_serial_io.hpp"

using namespace vela::platform;
using namespace vela::platform::linux_dev;
using Steady = std::chrono::steady_clock;

namespace {

// Only now() is real here, read from the steady clock, so the stamps the reader puts on changes
// share an epoch with the producer's raise times; the waits return at once and the date, time and
// RTC calls give defaults or zero.
class SteadyClock : public Clock {
 public:
  Nanos now() override {
    return std::chrono::duration_cast<Nanos>(Steady::now().time_since_epoch());
  }
  void wait_until(Nanos) override {}
  void sleep(uint16_t) override {}
  TimeOfDay gettime() override { return {}; }
  Date getdate() override { return {}; }
  uint8_t read_rtc_seconds() override { return 0; }
};

// Turns a CPU-time clock id, here the reader thread's, into seconds.
double thread_cpu_seconds(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main() {
  std::printf(
      "Serial receive line through a port double (changes raised on time by a\n"
      "thread that sleeps, then spins to the due time; 1 s per rate; 2 shared cores, figures are "
      "noisy)\n\n");
  std::printf(
      "Wake-up: from a change to its stamp in the reader, p50 and p99 in microseconds\n"
      "(exact while changes come one at a time; at high rates a later change hides an earlier "
      "one).\n\n");
  std::printf("%10s %10s %10s %8s %8s %12s %9s %9s\n", "changes/s", "raised", "delivered", "missed",
              "lost", "reader CPU %", "wake p50", "wake p99");
  const int rates[] = {1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000};
  int best = 0;
  for (int rate : rates) {
    vela::testing::TimedSerialIo io;
    SteadyClock clock;
    std::atomic<uint64_t> delivered{0};
    std::atomic<clockid_t> reader_cpu{0};
    std::atomic<bool> have_cpu{false};
    std::atomic<int64_t> last_raise{0};
    std::vector<int64_t> wake_ns;
    // The callback pushes only while below capacity, so the vector is never reallocated from the
    // reader thread; wake-ups beyond it are dropped.
    wake_ns.reserve(static_cast<size_t>(rate) + 16);
    uint64_t raised = 0;
    double cpu0 = 0, cpu1 = 0, missed = 0;
    {
      DsrReceiveLine line(io, clock);
      line.set_vector([&](const LineChange& c) {
        // The first change, raised before timing starts, records the reader thread's CPU clock;
        // have_cpu is set after reader_cpu so the main thread's wait sees the id.
        if (!have_cpu.load(std::memory_order_relaxed)) {
          clockid_t id;
          pthread_getcpuclockid(pthread_self(), &id);
          reader_cpu = id;
          have_cpu = true;
        }
        delivered.fetch_add(1, std::memory_order_relaxed);
        if (wake_ns.size() < wake_ns.capacity()) {
          // Wake-up is the reader's stamp minus the newest raise time; a raise landing before the
          // reader reads last_raise shortens the sample.
          wake_ns.push_back(c.when.count() - last_raise.load(std::memory_order_relaxed));
        }
      });
      line.set_interrupt_enable(0x08);
      line.set_irq_masked(false);
      std::this_thread::sleep_for(std::chrono::milliseconds{20});
      io.toggle_dsr();  // a first change to learn the reader's CPU clock
      ++raised;
      while (!have_cpu.load()) std::this_thread::yield();
      cpu0 = thread_cpu_seconds(reader_cpu.load());
      // Integer nanoseconds: 128000 changes/s gives 7812 ns, so the run ends slightly under 1 s.
      const auto step = std::chrono::nanoseconds{1'000'000'000 / rate};
      const auto start = Steady::now();
      for (int i = 1; i <= rate; ++i) {
        // Each due time counts from start, so lateness on one change does not push back the rest.
        const auto due = start + i * step;
        // Sleep through most of a long interval, so the producer leaves the reader a core.
        if (step > std::chrono::microseconds{300}) {
          std::this_thread::sleep_until(due - std::chrono::microseconds{150});
        }
        while (Steady::now() < due) {
        }
        // Stamped before the toggle so the reader's stamp can only come after it.
        last_raise.store(clock.now().count(), std::memory_order_relaxed);
        io.toggle_dsr();
        ++raised;
      }
      // Lets the reader deliver the last changes before its CPU time is read; over about 1 s,
      // seconds times 100 reads as a percentage of a core.
      std::this_thread::sleep_for(std::chrono::milliseconds{20});
      cpu1 = thread_cpu_seconds(reader_cpu.load());
      missed = static_cast<double>(line.missed_changes());
      // Stops the port double before the line is destroyed at the end of the block.
      io.shut();
    }
    const uint64_t got = delivered.load();
    std::sort(wake_ns.begin(), wake_ns.end());
    auto pct = [&](double q) {
      if (wake_ns.empty()) return 0.0;
      // Index q*(n-1), truncated: with 1001 samples p99 is element 990; nanoseconds become
      // microseconds.
      return static_cast<double>(
                 wake_ns[static_cast<size_t>(q * static_cast<double>(wake_ns.size() - 1))]) /
             1000.0;
    };
    // Both counts include the first toggle and its delivery.
    const uint64_t lost = raised - got;
    // Keeps the highest lossless rate even when a lower rate lost changes.
    if (lost == 0 && rate > best) best = rate;
    std::printf("%10d %10llu %10llu %8.0f %8llu %12.1f %9.1f %9.1f\n", rate,
                static_cast<unsigned long long>(raised), static_cast<unsigned long long>(got),
                missed, static_cast<unsigned long long>(lost), 100.0 * (cpu1 - cpu0), pct(0.5),
                pct(0.99));
  }
  std::printf("\nHighest rate without a lost change: %d changes/s\n", best);
  // A Linux file; where it cannot be opened the load line is left out.
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    char load[64] = {};
    if (std::fgets(load, sizeof load, f)) std::printf("Machine load (1, 5, 15 min): %s", load);
    std::fclose(f);
  }
  return 0;
}
