// Prints the cost of the receiver's hot paths on simulated devices: one change through the
// installed handler (lock included), a buffer clear, a smoothing pass and a playback sweep.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/sim/sim_devices.hpp"
#include "receiver/capture.hpp"
#include "receiver/capture_buffer.hpp"
#include "receiver/playback.hpp"
#include "receiver/smoothing.hpp"
#include "station/station.hpp"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double nanos_per_call(int calls, F&& f) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) f(i);
  const auto elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start);
  return elapsed.count() / calls;
}

}  // namespace

int main() {
  using namespace vela;
  platform::sim::SimDevices sim;
  Station s{sim.devices()};
  razdelta(s);
  const platform::LineHandler handler = sim.rx.vector();

  constexpr int kChanges = 1'000'000;
  uint16_t count = 0;
  const double per_change = nanos_per_call(kChanges, [&](int) {
    count = static_cast<uint16_t>(count - 37);
    handler(platform::LineChange{true, count, platform::Nanos{0}});
  });
  std::printf("handler: %.1f ns per change (lock, store, live-echo record), %.1f M changes/s\n",
              per_change, 1e3 / per_change);

  const double per_clear = nanos_per_call(2000, [&](int) { razdelta(s); });
  std::printf("razdelta: %.2f us per clear and re-arm of 10000 entries\n", per_clear / 1e3);

  for (uint16_t i = 0; i < kCaptureEntries; ++i) {
    s.st.delta_t[i] = static_cast<uint16_t>(300 + (i * 7919) % 2500);
  }
  s.st.ee = kCaptureEntries;
  const double per_pass = nanos_per_call(500, [&](int) { lissage(s); });
  std::printf("lissage: %.2f us per pass over 10000 entries (statistics line included)\n",
              per_pass / 1e3);

  // A playback sweep with dee 1: the bookkeeping around the speaker waits, per entry.
  s.st.mx = 1;
  s.st.dee = 1;
  s.st.dec = 1;
  const double per_sweep = nanos_per_call(50, [&](int) { decode(s); });
  std::printf("decode: %.1f ns per entry played (dee 1, simulated speaker)\n",
              per_sweep / kCaptureEntries);
  return 0;
}
