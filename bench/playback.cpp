// Benchmark of the slowed playback's sound: tones captured in timer steps, played back slowed
// through the sound-card speaker's renderer; prints the pitch error and the duration ratio.
#include "receiver/playback.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/dsp/pcm_analysis.hpp"
#include "platform/dsp/square_wave.hpp"
#include "platform/linux/alsa_speaker.hpp"
#include "platform/sim/sim_devices.hpp"
#include "platform/station_exit.hpp"
#include "platform/types.hpp"
#include "station/station.hpp"

using namespace vela;
using namespace vela::platform;
using namespace vela::platform::linux_dev;

namespace {

constexpr uint32_t kRate = 48000;
constexpr int16_t kAmp = 12000;  // the speaker's amplitude

class MemorySink : public PcmSink {
 public:
  uint32_t rate() const override { return kRate; }
  bool write(std::span<const int16_t> s) override {
    samples.insert(samples.end(), s.begin(), s.end());
    return true;
  }
  std::string failure() const override { return {}; }
  std::vector<int16_t> samples;
};

// Capture entries of a steady tone, as the capture handler stores them: the fall of the timer
// count between changes, modulo 65536.
std::vector<uint16_t> capture_tone(double hz, int changes) {
  const double half_ns = 1e9 / (2.0 * hz);
  const double t0 = 3.21e9;  // any start away from 0
  std::vector<uint16_t> entries;
  uint16_t old = timer_count_at(Nanos{std::llround(t0)});
  for (int k = 1; k <= changes; ++k) {
    const uint16_t now = timer_count_at(Nanos{std::llround(t0 + k * half_ns)});
    entries.push_back(static_cast<uint16_t>(old - now));
    old = now;
  }
  return entries;
}

struct Played {
  std::vector<double> flips;  // sample times from the start of the playback
};

// The station's playback, decode(), on a station whose speaker renders into memory. Nothing
// played when decode() is not built yet. Entries above min all sound (min 0, no smoothing).
Played play_with_decode(const std::vector<uint16_t>& entries, uint16_t dec, uint16_t dee) {
  sim::SimDevices sim;
  auto owned = std::make_unique<MemorySink>();
  MemorySink* sink = owned.get();
  SpeakerTiming timing;
  timing.dc_block = false;
  AlsaSpeaker speaker(sim.clock, std::move(owned), "", timing, false);
  Devices dev{sim.console, sim.keyboard, sim.input, sim.port,
              sim.rx,      speaker,      sim.clock, sim.shell};
  Station s(dev);
  for (size_t i = 0; i < entries.size(); ++i) s.st.delta_t[i] = entries[i];
  s.st.delta_ecr = static_cast<uint16_t>(entries.size());
  s.st.mx = 0;
  s.st.lisse = 1;  // already smoothed: played unchanged
  s.st.min = 0;
  s.st.dee = dee;
  s.st.dec = dec;
  try {
    decode(s);
  } catch (const StationExit&) {
  }
  sim.clock.wait_until(sim.clock.now() + std::chrono::milliseconds{200});
  speaker.render_due();
  Played p;
  p.flips = flip_times(sink->samples, kAmp);
  const double start =
      static_cast<double>(speaker.playback_start_steps() - speaker.origin_steps()) * kRate /
      kTimerStepsPerSecond;
  for (double& f : p.flips) f -= start;
  return p;
}

// The same model by hand: dee half-periods of entry / dec countdown steps, each standing for
// dec timer steps, a flip after each.
Played play_by_arithmetic(const std::vector<uint16_t>& entries, uint16_t dec, uint16_t dee) {
  SquareWaveRenderer r(kRate, kAmp);
  std::vector<int16_t> out;
  int64_t t = 0;
  for (uint16_t v : entries) {
    for (uint16_t rep = 0; rep < dee; ++rep) {
      t += static_cast<int64_t>(v / dec) * dec;
      r.advance_to(t, out);
      r.flip();
    }
  }
  r.advance_to(t + 1000, out);
  return Played{flip_times(out, kAmp)};
}

struct Figures {
  double pitch_error_pct;
  double worst_half_us;  // largest deviation of one played half-period from the tone's
  double duration_ratio;
};

Figures measure(const Played& p, double hz, const std::vector<uint16_t>& entries) {
  const double expected_half = kRate / (2.0 * hz);
  double worst = 0;
  for (size_t i = 1; i < p.flips.size(); ++i) {
    worst = std::max(worst, std::abs(p.flips[i] - p.flips[i - 1] - expected_half));
  }
  const double mean_half =
      (p.flips.back() - p.flips.front()) / static_cast<double>(p.flips.size() - 1);
  double captured = 0;
  for (uint16_t v : entries) captured += v;
  const double captured_samples = captured * kRate / kTimerStepsPerSecond;
  return Figures{100.0 * (kRate / (2.0 * mean_half) / hz - 1.0), worst / kRate * 1e6,
                 p.flips.back() / captured_samples};
}

// Pitch error if each half-period were rounded to whole samples on its own (what the renderer
// avoids), with the worst single half-period.
Figures naive(const std::vector<uint16_t>& entries, double hz, uint16_t dec) {
  const double expected_half = kRate / (2.0 * hz);
  double total = 0, worst = 0;
  for (uint16_t v : entries) {
    const auto rounded = static_cast<double>(
        std::llround(static_cast<double>((v / dec) * dec) * kRate / kTimerStepsPerSecond));
    worst = std::max(worst, std::abs(rounded - expected_half));
    total += rounded;
  }
  const double mean = total / static_cast<double>(entries.size());
  return Figures{100.0 * (kRate / (2.0 * mean) / hz - 1.0), worst / kRate * 1e6, 0};
}

}  // namespace

int main() {
  const std::vector<uint16_t> probe = capture_tone(1000, 20);
  const bool station_plays = !play_with_decode(probe, 1, 1).flips.empty();
  std::printf("Slowed playback rendered by the sound-card speaker (%u Hz samples)\n", kRate);
  std::printf("Played by: %s\n",
              station_plays ? "the station's decode() on a station with that speaker"
                            : "the playback model by hand (entry / dec countdown steps x dec "
                              "timer steps, dee repeats, a flip after each):\n"
                              "           decode() played nothing, it is not built yet");
  std::printf(
      "Capture: 2000 changes of a steady tone; every entry sounds (min 0, no smoothing);\n"
      "pitch from the rendered flip times. naive: each half-period rounded to whole\n"
      "samples on its own, as a renderer without fractional time would play it.\n\n");
  std::printf("%7s %4s %4s %12s %14s %10s | %16s %15s\n", "tone Hz", "dec", "dee", "pitch err %",
              "worst half us", "dur ratio", "naive pitch err %", "naive worst us");
  const double tones[] = {400, 700, 1000, 1100, 1350, 1750, 2000};
  const uint16_t decs[] = {1, 2, 3};
  const uint16_t dees[] = {1, 5, 20};
  for (double hz : tones) {
    const std::vector<uint16_t> entries = capture_tone(hz, 2000);
    for (uint16_t dec : decs) {
      const Figures nv = naive(entries, hz, dec);
      for (uint16_t dee : dees) {
        const Played p = station_plays ? play_with_decode(entries, dec, dee)
                                       : play_by_arithmetic(entries, dec, dee);
        const Figures f = measure(p, hz, entries);
        std::printf("%7.0f %4u %4u %12.4f %14.2f %10.4f | %16.4f %15.2f\n", hz, dec, dee,
                    f.pitch_error_pct, f.worst_half_us, f.duration_ratio, nv.pitch_error_pct,
                    nv.worst_half_us);
      }
    }
  }
  return 0;
}
