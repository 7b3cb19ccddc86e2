// Cost of drawing into the screen model: the full redraw that every command does twice, and the
// live clock that every waiting loop runs about a hundred times a second.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/sim/sim_devices.hpp"
#include "screen/clock_lines.hpp"
#include "screen/main_screen.hpp"
#include "station/station.hpp"

namespace {

template <typename F>
double nanos_per_call(int calls, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f(i);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<double>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
         calls;
}

}  // namespace

int main() {
  vela::platform::sim::SimDevices sim;
  vela::Station s{sim.devices()};
  s.st.fact = 600;
  s.st.pt = 600;
  std::strcpy(s.st.string, "CQ CQ DE QQ0QQ QQ0QQ K");

  constexpr int kRedraws = 20000;
  constexpr int kClocks = 200000;
  vela::aff(s);  // warm-up
  const double aff_ns = nanos_per_call(kRedraws, [&](int) { vela::aff(s); });
  const double aft_ns = nanos_per_call(kClocks, [&](int i) {
    s.st.delta_ecr = static_cast<uint16_t>(i);
    vela::aft(s);
  });
  std::printf("full redraw (aff):  %8.0f ns per call over %d calls\n", aff_ns, kRedraws);
  std::printf("live clock (aft):   %8.0f ns per call over %d calls\n", aft_ns, kClocks);
  std::printf("live clock at 100 passes a second: %.4f %% of one core\n", aft_ns * 100 / 1e7);
  return sim.console.at(1, 1).ch == 0xC9 ? 0 : 1;
}
