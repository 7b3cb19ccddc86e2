// Tests of the sound-card speaker on a memory sink: where the playback and echo flips land in
// the sample stream, how the playback is paced, the tone gate, silent mode and the render thread.
#include "platform/linux/alsa_speaker.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/dsp/pcm_analysis.hpp"
#include "platform/linux/alsa_pcm.hpp"
#include "platform/sim/virtual_clock.hpp"
#include "support/audio_devices.hpp"
#include "support/tone_pitch.hpp"

namespace vela::platform::linux_dev {
namespace {

using namespace std::chrono_literals;
using sim::VirtualClock;
using testing::MemorySink;

constexpr int16_t kAmp = 12000;
constexpr double kS = static_cast<double>(kTimerStepsPerSecond);

SpeakerTiming raw_timing() {
  SpeakerTiming t;
  t.dc_block = false;
  return t;
}

struct Rig {
  explicit Rig(SpeakerTiming timing = raw_timing()) {
    clock.wait_until(1s);  // a stream origin away from 0
    auto owned = std::make_unique<MemorySink>(48000);
    sink = owned.get();
    speaker = std::make_unique<AlsaSpeaker>(clock, std::move(owned), "", timing, false);
  }
  // Sample position in the stream of an absolute time in timer steps.
  double sample_of(int64_t steps) const {
    return static_cast<double>(steps - speaker->origin_steps()) * 48000.0 / kS;
  }
  VirtualClock clock;
  MemorySink* sink = nullptr;
  std::unique_ptr<AlsaSpeaker> speaker;
};

// A slowed playback of a 1 kHz capture: each half-period is 1193 steps, played dee = 5 times,
// with a silent entry in the middle. Every flip lands at the exact step sum from the start.
TEST(AlsaSpeaker, PlaybackFlipsLandAtTheirExactStepTimes) {
  Rig rig;
  AlsaSpeaker& sp = *rig.speaker;
  sp.begin_playback();
  const int64_t start = timer_steps_at(rig.clock.now());
  std::vector<double> expected;
  int64_t played = 0;
  for (int entry = 0; entry < 400; ++entry) {
    const uint32_t v = entry == 200 ? 2000 : 1193;
    for (int rep = 0; rep < 5; ++rep) {
      sp.wait_steps(v);
      played += v;
      if (entry != 200) {
        sp.flip();
        expected.push_back(rig.sample_of(start + played));
      }
      sp.render_due();
    }
  }
  sp.end_playback();
  rig.clock.wait_until(rig.clock.now() + 200ms);
  sp.render_due();

  const std::vector<double> got = flip_times(rig.sink->samples(), kAmp);
  ASSERT_EQ(got.size(), expected.size());
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - expected[i]));
  EXPECT_LT(worst, 0.001) << "samples";
  EXPECT_EQ(sp.late_flips(), 0u);
}

struct PacingCase {
  const char* name;
  bool with_sink;
  Nanos lead;
};

class AlsaSpeakerPacing : public ::testing::TestWithParam<PacingCase> {};

// The playback's waits return when the playback is `lead` ahead of the clock, computed from
// the running total, with a sound device or silent.
TEST_P(AlsaSpeakerPacing, WaitsKeepThePlaybackJustAheadOfTheClock) {
  const PacingCase c = GetParam();
  VirtualClock clock;
  clock.wait_until(3s);
  SpeakerTiming timing = raw_timing();
  timing.lead = c.lead;
  std::unique_ptr<PcmSink> sink;
  if (c.with_sink) sink = std::make_unique<MemorySink>();
  AlsaSpeaker sp(clock, std::move(sink), "silencieux", timing, false);
  sp.begin_playback();
  const Nanos start = clock.now();
  int64_t total = 0;
  for (int i = 0; i < 30000; ++i) {  // 30000 x 597 steps: 7.5 s
    sp.wait_steps(597);
    sp.flip();
    total += 597;
    const Nanos due = start + timer_steps_duration(total) - c.lead;
    ASSERT_EQ(clock.now(), std::max(start, due)) << "after wait " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, AlsaSpeakerPacing,
                         ::testing::Values(PacingCase{"sink", true, 30ms},
                                           PacingCase{"silent", false, 30ms},
                                           PacingCase{"no_lead", true, 0ms}),
                         [](const auto& p) { return std::string(p.param.name); });

// Echo flips are rendered render_delay behind the clock at the position of their own time:
// the delay is fixed and each flip keeps its place.
TEST(AlsaSpeaker, EchoFlipsKeepTheirTimesBehindAFixedDelay) {
  SpeakerTiming timing = raw_timing();
  timing.render_delay = 15ms;
  Rig rig(timing);
  AlsaSpeaker& sp = *rig.speaker;
  std::vector<double> expected;
  Nanos t = rig.clock.now() + 3ms;
  for (int i = 0; i < 300; ++i) {
    t += Nanos{500'000 + (i % 3) * 1'000};  // a slightly wobbling 1 kHz tone
    rig.clock.wait_until(t);
    sp.echo_flip(t);
    expected.push_back(rig.sample_of(timer_steps_at(t)));
    if (i % 4 == 0) {
      sp.render_due();
      // Nothing later than now - render_delay has been rendered yet.
      const double rendered = static_cast<double>(rig.sink->samples().size());
      ASSERT_LE(rendered, rig.sample_of(timer_steps_at(t - 15ms)) + 1.0);
      ASSERT_GE(rendered, rig.sample_of(timer_steps_at(t - 15ms)) - 1.0);
    }
  }
  rig.clock.wait_until(t + 20ms);
  sp.render_due();
  const std::vector<double> got = flip_times(rig.sink->samples(), kAmp);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expected[i], 0.001) << i;
}

// A flip that arrives after its time was rendered still sounds, at once, and is counted late.
TEST(AlsaSpeaker, LateFlipSoundsAtTheCurrentPosition) {
  Rig rig;
  AlsaSpeaker& sp = *rig.speaker;
  const Nanos old = rig.clock.now() + 1ms;
  rig.clock.wait_until(rig.clock.now() + 100ms);
  sp.render_due();
  const size_t before = rig.sink->samples().size();
  sp.echo_flip(old);
  rig.clock.wait_until(rig.clock.now() + 10ms);
  sp.render_due();
  const std::vector<double> got = flip_times(rig.sink->samples(), kAmp);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0], static_cast<double>(before), 1.0);
  EXPECT_EQ(sp.late_flips(), 1u);
}

// The tone gate off drops the flips not yet rendered and brings the cone to rest.
TEST(AlsaSpeaker, GateOffSilencesAndDropsPendingFlips) {
  Rig rig;
  AlsaSpeaker& sp = *rig.speaker;
  Nanos t = rig.clock.now();
  for (int i = 0; i < 20; ++i) sp.echo_flip(t += 500us);
  rig.clock.wait_until(t + 20ms);
  sp.render_due();
  const size_t before_gate = rig.sink->samples().size();
  for (int i = 0; i < 20; ++i) sp.echo_flip(t + 30ms + i * 500us);  // not yet due
  sp.gate_off();
  rig.clock.wait_until(t + 100ms);
  sp.render_due();
  // The sample being integrated when the gate closed is partly sounding; all later ones rest.
  std::vector<int16_t> s = rig.sink->samples();
  ASSERT_GT(s.size(), before_gate + 48 * 50);
  EXPECT_TRUE(std::all_of(s.begin() + static_cast<long>(before_gate) + 1, s.end(),
                          [](int16_t v) { return v == 0; }));
  s.resize(before_gate);
  EXPECT_EQ(flip_times(s, kAmp).size(), 20u);
}

struct SoundCase {
  const char* name;
  uint32_t rate;  // the sound's; the card runs at 48 kHz
};

class AlsaSpeakerSound : public ::testing::TestWithParam<SoundCase> {};

// Blocks of sound played from the playback's time on: one continuous tone at its pitch and
// level in the card's stream, starting at the sample of that time, and the playback paced by
// the sound's own length.
TEST_P(AlsaSpeakerSound, BlocksOfSoundPlayAsOneToneFromThePlaybackTime) {
  const uint32_t rate = GetParam().rate;
  Rig rig;
  AlsaSpeaker& sp = *rig.speaker;
  sp.begin_playback();
  const Nanos start = rig.clock.now();
  const int64_t start_steps = timer_steps_at(start);
  sp.wait_steps(2386);                // a silent millisecond first: the sound follows it
  std::vector<float> tone(rate / 2);  // 0.5 s of 1 kHz at half scale
  for (size_t k = 0; k < tone.size(); ++k) {
    tone[k] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(k) / rate));
  }
  const size_t block = rate / 50;
  for (size_t k = 0; k < tone.size(); k += block) {
    sp.play_sound(std::span<const float>(tone).subspan(k, block), rate);
    const uint64_t steps = 2386 + (k + block) * static_cast<uint64_t>(kTimerStepsPerSecond) / rate;
    const Nanos due = start + timer_steps_duration(static_cast<int64_t>(steps)) - 30ms;
    if (rate == 48000) {
      ASSERT_EQ(rig.clock.now(), std::max(start, due));
    } else {
      // Ahead of the sound's own time by what the resampler still holds, a block or two.
      ASSERT_LE(rig.clock.now(), std::max(start, due));
      ASSERT_GE(rig.clock.now(), std::max(start, due - 60ms));
    }
    sp.render_due();
  }
  sp.end_playback();
  rig.clock.wait_until(rig.clock.now() + 200ms);
  sp.render_due();
  EXPECT_EQ(sp.late_sound_samples(), 0u);

  const std::vector<int16_t> out = rig.sink->samples();
  const auto first = static_cast<size_t>(std::ceil(rig.sample_of(start_steps + 2386)));
  std::vector<float> heard;
  for (int16_t v : out) heard.push_back(static_cast<float>(v) / 20000.0f);
  // Nothing before the sound's time (the resampler's filter may ring a sample or two ahead).
  for (size_t k = 0; k + 2 < first; ++k) ASSERT_EQ(out[k], 0) << k;
  EXPECT_NEAR(testing::tone_pitch(heard, 48000), 1000.0, 1.0);
  float peak = 0;
  size_t last = 0;
  for (size_t k = 0; k < heard.size(); ++k) {
    peak = std::max(peak, std::fabs(heard[k]));
    if (std::fabs(heard[k]) > 0.05f) last = k;
  }
  EXPECT_NEAR(peak, 0.5, 0.01);
  // Half a second of tone at 48 kHz from its first sample on, none of it dropped.
  EXPECT_NEAR(static_cast<double>(last - first), 24000.0, 4.0);
  if (rate == 48000) {
    // At the card's rate the samples go through unchanged, from the exact sample on.
    for (size_t k = 0; k < tone.size(); ++k) {
      ASSERT_EQ(out[first + k], static_cast<int16_t>(std::lrint(tone[k] * 20000.0f))) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, AlsaSpeakerSound,
                         ::testing::Values(SoundCase{"card_rate", 48000},
                                           SoundCase{"low_rate", 8000},
                                           SoundCase{"cd_rate", 44100}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(AlsaSpeaker, SilentWhenTheDeviceDoesNotOpen) {
  VirtualClock clock;
  AlsaSpeaker sp(clock, "vela_no_such_device");
  const std::string status = sp.status();
  EXPECT_EQ(status.rfind("Pas de carte son", 0), 0u) << status;
  EXPECT_NE(status.find("vela_no_such_device"), std::string::npos) << status;
  EXPECT_NE(status.find("\x82"
                        "coute muette"),
            std::string::npos)
      << status;
  sp.begin_playback();
  sp.wait_steps(1000);
  sp.flip();
  const std::vector<float> sound(480, 0.5f);
  const Nanos before = clock.now();
  sp.play_sound(sound, 48000);  // not heard, but paced all the same
  EXPECT_EQ(clock.now(), std::max(before, timer_steps_duration(1000 + 23863) + before - 30ms));
  sp.echo_flip(clock.now());
  sp.gate_off();
  sp.end_playback();
}

// A device that fails in the middle of a run makes the speaker silent with a sentence.
TEST(AlsaSpeaker, LostDeviceTurnsSilentWithASentence) {
  Rig rig;
  rig.speaker->echo_flip(rig.clock.now());
  rig.sink->fail_from_now();
  rig.clock.wait_until(rig.clock.now() + 50ms);
  rig.speaker->render_due();
  EXPECT_EQ(rig.speaker->status().rfind("Carte son perdue", 0), 0u);
  rig.speaker->echo_flip(rig.clock.now());  // no longer queued, no longer rendered
}

// With its thread on real time, the speaker renders echoed flips by itself and stops cleanly.
TEST(AlsaSpeaker, RenderThreadPlaysEchoFlips) {
  testing::SteadyClock clock;
  auto owned = std::make_unique<MemorySink>();
  MemorySink* sink = owned.get();
  AlsaSpeaker sp(clock, std::move(owned), "", raw_timing(), true);
  const Nanos t0 = clock.now();
  for (int i = 1; i <= 40; ++i) sp.echo_flip(t0 + i * 500us);
  // Waits for the thread (generously: this guards against a hang, it measures nothing).
  size_t flips = 0;
  for (Nanos t = t0; t < t0 + 10s && flips < 40; t += 10ms) {
    clock.wait_until(t);
    flips = flip_times(sink->samples(), kAmp).size();
  }
  EXPECT_EQ(flips, 40u);
}

// With its thread on real time, sound handed over by the main thread reaches the card.
TEST(AlsaSpeaker, RenderThreadPlaysSound) {
  testing::SteadyClock clock;
  auto owned = std::make_unique<MemorySink>();
  MemorySink* sink = owned.get();
  AlsaSpeaker sp(clock, std::move(owned), "", raw_timing(), true);
  const std::vector<float> sound(480, 0.5f);  // 10 ms blocks at 48 kHz
  sp.begin_playback();
  for (int i = 0; i < 10; ++i) sp.play_sound(sound, 48000);
  sp.end_playback();
  const Nanos t0 = clock.now();
  size_t loud = 0;
  // Waits for the thread (generously: this guards against a hang, it measures nothing).
  for (Nanos t = t0; t < t0 + 10s && loud + sp.late_sound_samples() < 4800; t += 10ms) {
    clock.wait_until(t);
    const std::vector<int16_t> out = sink->samples();
    loud =
        static_cast<size_t>(std::count(out.begin(), out.end(), static_cast<int16_t>(0.5f * 20000)));
  }
  // Every sample reached the card, or, on a machine too busy to keep the pace, was counted
  // as late.
  EXPECT_EQ(loud + sp.late_sound_samples(), 4800u);
  EXPECT_GT(loud, 0u);
}

// The ALSA writer itself, through ALSA's file plugin on a null device defined in a test-only
// configuration: what is written reaches the file unchanged (this device does not pace).
TEST(AlsaPcm, WritesSamplesThroughAlsa) {
  const std::string path = ::testing::TempDir() + "vela_alsa_pcm_test.raw";
  std::remove(path.c_str());
  const std::string config =
      "pcm.vela_null { type null }\n"
      "pcm.vela_capture_file { type file slave.pcm \"vela_null\" file \"" +
      path + "\" format \"raw\" }\n";
  std::string reason;
  std::vector<int16_t> wave;
  for (int i = 0; i < 9600; ++i) wave.push_back(static_cast<int16_t>((i / 24) % 2 ? 1000 : -1000));
  {
    auto pcm = AlsaPcm::open("vela_capture_file", 48000, 30000, reason, config);
    ASSERT_NE(pcm, nullptr) << reason;
    ASSERT_TRUE(pcm->write(wave));
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), wave.size() * 2);
  std::vector<int16_t> back(wave.size());
  std::memcpy(back.data(), bytes.data(), bytes.size());
  EXPECT_EQ(back, wave);
  std::remove(path.c_str());
}

// The speaker on a real ALSA device (the file plugin again): echo flips reach the file at
// their places in the stream.
TEST(AlsaPcm, SpeakerRendersThroughAlsa) {
  const std::string path = ::testing::TempDir() + "vela_alsa_speaker_test.raw";
  std::remove(path.c_str());
  const std::string config =
      "pcm.vela_null { type null }\n"
      "pcm.vela_capture_file { type file slave.pcm \"vela_null\" file \"" +
      path + "\" format \"raw\" }\n";
  std::string reason;
  std::vector<double> expected;
  {
    VirtualClock clock;
    clock.wait_until(2s);
    auto pcm = AlsaPcm::open("vela_capture_file", 48000, 30000, reason, config);
    ASSERT_NE(pcm, nullptr) << reason;
    AlsaSpeaker sp(clock, std::move(pcm), "", raw_timing(), false);
    Nanos t = clock.now();
    for (int i = 0; i < 100; ++i) {
      t += 714'286ns;  // 700 Hz
      sp.echo_flip(t);
      expected.push_back(static_cast<double>(timer_steps_at(t) - sp.origin_steps()) * 48000.0 / kS);
    }
    clock.wait_until(t + 50ms);
    sp.render_due();
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  const std::vector<double> got = flip_times(samples, kAmp);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expected[i], 0.001) << i;
  std::remove(path.c_str());
}

TEST(AlsaPcm, UnknownDeviceGivesAReason) {
  std::string reason;
  EXPECT_EQ(AlsaPcm::open("vela_no_such_device", 48000, 30000, reason), nullptr);
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace vela::platform::linux_dev
