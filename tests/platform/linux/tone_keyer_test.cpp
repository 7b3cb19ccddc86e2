// Tests of the tone keyer: the tone of TEST K follows the keying line's rhythm to the sample,
// rises and falls without clicks, and the keying line is unchanged; a failing port leaves the
// tone keyed up.
#include "platform/linux/tone_keyer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <thread>

#include "morse/conversion.hpp"
#include "morse/keyer.hpp"
#include "platform/sim/sim_devices.hpp"
#include "station/station.hpp"
#include "support/audio_devices.hpp"
#include "support/morse_timeline.hpp"

namespace vela::testing {
namespace {

using namespace std::chrono_literals;
using platform::KeyedToneSettings;
using platform::Nanos;
using platform::linux_dev::ToneKeyer;
using platform::linux_dev::ToneKeyerTiming;

// The tone's envelope: the amplitude of the tone over one period centred on each sample (a
// period of exactly `period` samples), in units of the full amplitude.
std::vector<double> envelope(const std::vector<int16_t>& x, int period, double amplitude) {
  std::vector<double> env(x.size(), 0.0);
  const int half = period / 2;
  for (size_t n = static_cast<size_t>(half); n + static_cast<size_t>(half) < x.size(); ++n) {
    double i = 0, q = 0;
    for (int k = -half; k < period - half; ++k) {
      const double w =
          2.0 * std::numbers::pi * static_cast<double>(static_cast<int64_t>(n) + k) / period;
      const double v = x[static_cast<size_t>(static_cast<int64_t>(n) + k)];
      i += v * std::cos(w);
      q += v * std::sin(w);
    }
    env[n] = 2.0 * std::hypot(i, q) / period / amplitude;
  }
  return env;
}

// Where the envelope crosses one half, in samples (interpolated), with the direction.
std::vector<KeyEdge> half_way_points(const std::vector<double>& env, uint32_t rate) {
  std::vector<KeyEdge> points;
  for (size_t n = 1; n < env.size(); ++n) {
    const bool up = env[n - 1] < 0.5 && env[n] >= 0.5;
    const bool down = env[n - 1] >= 0.5 && env[n] < 0.5;
    if (!up && !down) continue;
    const double at = static_cast<double>(n - 1) + (0.5 - env[n - 1]) / (env[n] - env[n - 1]);
    points.push_back({Nanos{std::llround(at * 1e9 / rate)}, up});
  }
  return points;
}

struct SpeedCase {
  const char* name;
  uint32_t pt;  // with fact 600: 600 is the normal speed (48 ms dots), 75 the MS speed (6 ms)
};

// TEST K keyed through the decorator: the port sees the same writes as without it, and each
// edge of the keying line reappears in the tone, half-way up or down, ramp / 2 after the edge,
// within one sample; so marks and spaces keep their lengths. No sample step exceeds that of the
// steady tone (no click).
TEST(ToneKeyer, TestKToneFollowsTheKeyingLine) {
  for (const SpeedCase sc : {SpeedCase{"normal", 600}, SpeedCase{"MS", 75}}) {
    SCOPED_TRACE(sc.name);
    platform::sim::SimDevices sim;
    KeyedToneSettings tone;  // 48 kHz, 1000 Hz: a period of 48 samples
    auto owned = std::make_unique<MemorySink>(tone.rate);
    MemorySink& sink = *owned;
    ToneKeyerTiming timing;
    ToneKeyer keyer(sim.port, sim.clock, std::move(owned), tone, timing, false);
    platform::Devices d = sim.devices();
    Station station(platform::Devices{d.console, d.keyboard, d.input, keyer, d.rx, d.speaker,
                                      d.clock, d.shell});
    station.st.fact = 600;
    station.st.pt = sc.pt;
    std::strcpy(station.st.string, "TEST K");
    conversion(station);
    txx(station);
    sim.clock.wait_until(sim.clock.now() + 100ms);
    keyer.render_due();

    const auto edges = key_edges(sim.port.writes());
    ASSERT_EQ(edges.size(), 18u);  // 9 marks
    const auto samples = sink.samples();
    const auto points = half_way_points(envelope(samples, 48, tone.amplitude), tone.rate);
    ASSERT_EQ(points.size(), edges.size());
    const Nanos sample{1'000'000'000 / tone.rate};
    for (size_t i = 0; i < edges.size(); ++i) {
      EXPECT_EQ(points[i].down, edges[i].down);
      const Nanos expected = edges[i].when - keyer.origin() + tone.ramp / 2;
      EXPECT_LE(std::chrono::abs(points[i].when - expected), sample) << "edge " << i;
    }
    int max_step = 0;
    for (size_t n = 1; n < samples.size(); ++n) {
      max_step = std::max(max_step, std::abs(samples[n] - samples[n - 1]));
    }
    const double steady =
        tone.amplitude * 2.0 * std::sin(std::numbers::pi * tone.tone_hz / tone.rate);
    EXPECT_LE(max_step, steady * 1.05 + 1);
    EXPECT_EQ(samples.back(), 0);
  }
}

// A port whose write fails.
class FailingPort : public platform::ModemControl {
 public:
  void write_mcr(uint8_t value) override {
    if (fail) throw std::runtime_error("port lost");
    last = value;
  }
  bool fail = false;
  uint8_t last = 0;
};

// The tone never stays keyed when the port fails: the error goes on and the tone falls.
TEST(ToneKeyer, AFailingPortKeysTheToneUp) {
  platform::sim::VirtualClock clock;
  FailingPort port;
  KeyedToneSettings tone;
  auto owned = std::make_unique<MemorySink>(tone.rate);
  MemorySink& sink = *owned;
  ToneKeyer keyer(port, clock, std::move(owned), tone, ToneKeyerTiming{}, false);
  clock.wait_until(20ms);
  keyer.write_mcr(platform::kMcrKeyDown);
  EXPECT_EQ(port.last, platform::kMcrKeyDown);
  clock.wait_until(40ms);
  port.fail = true;
  EXPECT_THROW(keyer.write_mcr(platform::kMcrKeyDown), std::runtime_error);
  clock.wait_until(200ms);
  keyer.render_due();
  const auto samples = sink.samples();
  ASSERT_GT(samples.size(), 48000u * 150 / 1000);
  // Loud while keyed, silent from one ramp after the failure on.
  const auto peak = [&samples](double from_s, double to_s) {
    int p = 0;
    for (auto n = static_cast<size_t>(from_s * 48000); n < static_cast<size_t>(to_s * 48000); ++n) {
      p = std::max(p, std::abs(static_cast<int>(samples[n])));
    }
    return p;
  };
  const double origin = std::chrono::duration<double>(keyer.origin()).count();
  EXPECT_GT(peak(0.025 - origin, 0.039 - origin), tone.amplitude * 9 / 10);
  EXPECT_EQ(peak(0.041 - origin, 0.15 - origin), 0);
}

// A sound device lost during the run: a sentence, and the keying line goes on.
TEST(ToneKeyer, ALostDeviceIsReportedAndKeyingGoesOn) {
  platform::sim::VirtualClock clock;
  platform::sim::SimModemControl port(clock);
  auto owned = std::make_unique<MemorySink>();
  MemorySink& sink = *owned;
  ToneKeyer keyer(port, clock, std::move(owned), KeyedToneSettings{}, ToneKeyerTiming{}, false);
  clock.wait_until(20ms);
  keyer.render_due();
  EXPECT_EQ(keyer.status(), "");
  sink.fail_from_now();
  keyer.write_mcr(platform::kMcrKeyDown);
  clock.wait_until(40ms);
  keyer.render_due();
  EXPECT_NE(keyer.status().find("device unplugged"), std::string::npos) << keyer.status();
  keyer.write_mcr(platform::kMcrKeyUp);
  ASSERT_EQ(port.writes().size(), 2u);
  EXPECT_EQ(port.writes()[1].value, platform::kMcrKeyUp);
}

// Hands the samples on to a sink that outlives the keyer.
class ForwardingSink : public platform::linux_dev::PcmSink {
 public:
  explicit ForwardingSink(MemorySink& to) : to_(to) {}
  uint32_t rate() const override { return to_.rate(); }
  bool write(std::span<const int16_t> samples) override { return to_.write(samples); }
  std::string failure() const override { return to_.failure(); }

 private:
  MemorySink& to_;
};

// With its render thread on the real clock: the tone keyed from the main thread reaches the
// sink, and the keyer's end brings the tone down without a click, even in a mark.
TEST(ToneKeyer, RenderThreadFeedsTheSink) {
  SteadyClock clock;
  platform::sim::SimModemControl port(clock);
  MemorySink sink;
  {
    ToneKeyer keyer(port, clock, std::make_unique<ForwardingSink>(sink), KeyedToneSettings{},
                    ToneKeyerTiming{}, true);
    keyer.write_mcr(platform::kMcrKeyDown);
    std::this_thread::sleep_for(60ms);
    // Ended with the key down: the tone still falls smoothly to silence.
  }
  const auto samples = sink.samples();
  int peak = 0;
  for (int16_t v : samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_GT(peak, KeyedToneSettings{}.amplitude * 9 / 10);
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(samples.back(), 0);
  int max_step = 0;
  for (size_t n = 1; n < samples.size(); ++n) {
    max_step = std::max(max_step, std::abs(samples[n] - samples[n - 1]));
  }
  const KeyedToneSettings tone;
  EXPECT_LE(
      max_step,
      tone.amplitude * 2.0 * std::sin(std::numbers::pi * tone.tone_hz / tone.rate) * 1.05 + 1);
  EXPECT_EQ(port.writes().size(), 1u);
}

}  // namespace
}  // namespace vela::testing
