// Sends a 99-character message through the keyer on the machine's steady clock and prints how
// late each key edge lands against its ideal deadline, at MS speed and five '+' presses faster.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "morse/conversion.hpp"
#include "morse/keyer.hpp"
#include "morse/speed.hpp"
#include "platform/sim/sim_devices.hpp"
#include "station/station.hpp"

namespace {

using vela::platform::Nanos;
using Steady = std::chrono::steady_clock;

// Real time: sleep until shortly before the deadline, then spin to it.
class SteadyClock : public vela::platform::Clock {
 public:
  // Time since this clock was built, so recorded writes and the deadlines computed in run() share
  // one origin.
  Nanos now() override { return Steady::now() - origin_; }
  void wait_until(Nanos deadline) override {
    const auto target = origin_ + deadline;
    // Sleeps until 300 us before the target, then busy-waits to it, so the final approach does not
    // depend on when the sleep returns.
    std::this_thread::sleep_until(target - std::chrono::microseconds{300});
    while (Steady::now() < target) {
    }
  }
  void sleep(uint16_t seconds) override {
    std::this_thread::sleep_for(std::chrono::seconds{seconds});
  }
  vela::platform::TimeOfDay gettime() override { return {}; }
  vela::platform::Date getdate() override { return {}; }
  uint8_t read_rtc_seconds() override { return 0; }

 private:
  Steady::time_point origin_ = Steady::now();
};

// Records the steady time of every write.
class TimedPort : public vela::platform::ModemControl {
 public:
  explicit TimedPort(SteadyClock& clock) : clock_(clock) {}
  // Logs every write, including repeats of the same value; run() keeps only changes of bit 0.
  void write_mcr(uint8_t value) override { writes.push_back({clock_.now(), value}); }
  std::vector<std::pair<Nanos, uint8_t>> writes;

 private:
  SteadyClock& clock_;
};

// Keys a 99-character message with the given fact and pt on simulated devices, but with the real
// steady clock and the recording port, then prints edge lateness against the ideal schedule.
void run(const char* label, uint32_t fact, uint32_t pt) {
  vela::platform::sim::SimDevices sim;
  SteadyClock clock;
  TimedPort port(clock);
  vela::Station s(vela::platform::Devices{sim.console, sim.keyboard, sim.input, port, sim.rx,
                                          sim.speaker, clock, sim.shell});
  s.st.fact = fact;
  s.st.pt = pt;
  std::string message;
  while (message.size() < 99) message += "CQ DE QQ0QQ ";
  // "CQ DE QQ0QQ " is 12 characters, so nine copies make 108, cut here to 99.
  message.resize(99);
  std::strcpy(s.st.string, message.c_str());
  vela::conversion(s);

  const Nanos start = clock.now();
  vela::txx(s);
  const Nanos end = clock.now();

  // Ideal edge times, walked from the element string.
  std::vector<uint64_t> ideal;
  uint64_t it = 0;
  // Each element starts with pt iterations of silence; a space adds 2 pt more, '1' keys pt and any
  // other element 3 pt. Example, "12" at pt 75 gives edges 75, 150, 225, 450.
  for (const char* p = s.st.strang; *p != '\0'; ++p) {
    it += pt;
    if (*p == ' ') {
      it += 2 * uint64_t{pt};
      continue;
    }
    ideal.push_back(it);
    it += (*p == '1' ? 1 : 3) * uint64_t{pt};
    ideal.push_back(it);
  }
  std::vector<Nanos> edges;
  bool down = false;
  // The key starts up; bit 0 set means down, and only changes of that bit are edges.
  for (const auto& [when, value] : port.writes) {
    const bool d = (value & 1) != 0;
    if (d != down) edges.push_back(when);
    down = d;
  }
  // Without one measured edge per ideal edge, the lists cannot be paired.
  if (edges.size() != ideal.size()) {
    std::printf("%s: %zu edges, expected %zu\n", label, edges.size(), ideal.size());
    return;
  }
  std::vector<double> late_us;
  for (size_t i = 0; i < edges.size(); ++i) {
    // Lateness is measured from start, taken just before txx(); a negative value means early.
    const Nanos due = start + vela::duree_iterations(ideal[i], fact);
    late_us.push_back(static_cast<double>((edges[i] - due).count()) / 1000.0);
  }
  std::vector<double> sorted = late_us;
  // Percentiles are read by index from the sorted copy: with 480 edges, the median is index 240
  // and the 99th is index 475.
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double v : late_us) sum += v;
  // After the walk, it holds the whole sending's iterations, trailing silence included.
  const Nanos total_due = vela::duree_iterations(it, fact);
  std::printf(
      "%-26s dot %7.3f ms, %4zu edges in %7.3f s: edge lateness mean %6.1f us, median %6.1f "
      "us, 99th %7.1f us, max %7.1f us, last edge %6.1f us; end of sending %+7.1f us\n",
      label, static_cast<double>(vela::duree_iterations(pt, fact).count()) / 1e6, edges.size(),
      static_cast<double>((end - start).count()) / 1e9, sum / static_cast<double>(late_us.size()),
      sorted[sorted.size() / 2], sorted[sorted.size() * 99 / 100], sorted.back(), late_us.back(),
      static_cast<double>((end - start - total_due).count()) / 1000.0);
}

}  // namespace

int main() {
  constexpr uint32_t kFact = 600;
  // Five presses of '+' applied to the MS pt of 600 / 8 = 75.
  uint32_t faster = kFact / 8;
  for (int i = 0; i < 5; ++i) faster = vela::plus_rapide(faster);
  run("MS speed (pt 75)", kFact, kFact / 8);
  char label[64];
  std::snprintf(label, sizeof label, "5 x '+' (pt %u)", faster);
  run(label, kFact, faster);
  return 0;
}
