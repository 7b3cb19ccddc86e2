// Tests of the audio receive lines built at start-up: a sound file played in real time reaches
// the installed handler while the line is armed; a bad file or device gives its sentence.
#include "app/radio_devices.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/sound_analysis.hpp"
#include "platform/audio_source.hpp"
#include "platform/common/audio_receive_line.hpp"
#include "support/audio_devices.hpp"
#include "support/soundcard_files.hpp"
#include "support/soundcard_signals.hpp"

namespace vela::testing {
namespace {

using namespace std::chrono_literals;
using app::RxChoice;
using platform::Nanos;

// A file starts playing only when the station arms the line (after its calibration), and a
// ping at its very first sample gives the changes the analysis finds.
TEST(AudioReceiveLine, AFilePlaysFromTheArmingInRealTimeToTheHandler) {
  // A burst of tone from the first sample to 60 ms in a file of 0.6 s.
  KeyedTone k;
  k.snr_db = 30;
  const Rendered r = render_keyed(k, {{0ms, 60ms}}, 600ms);
  TempDir dir;
  const std::string path = dir.file("burst.wav");
  ASSERT_TRUE(write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, r.samples));
  std::string sentence;
  const auto analysis = app::analyse_sound_file(path, sentence);
  ASSERT_TRUE(analysis) << sentence;

  SteadyClock clock;
  auto line = app::open_audio_receive_line({RxChoice::Kind::kFile, path}, clock, sentence);
  ASSERT_TRUE(line) << sentence;
  std::mutex mutex;
  std::vector<platform::LineChange> got;
  line->set_vector([&](const platform::LineChange& c) {
    std::lock_guard lock(mutex);
    got.push_back(c);
  });
  // The station calibrates before it arms the line: the file waits.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(line->changes(), 0u);
  EXPECT_EQ(line->ended_notice(), nullptr);
  const Nanos start = clock.now();
  line->set_interrupt_enable(0x08);
  line->set_irq_masked(false);
  for (int i = 0; i < 300 && line->status().empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_NE(line->status().find("lu jusqu'au bout"), std::string::npos) << line->status();
  // The title row's notice follows the feed's end, just after the source's sentence.
  for (int i = 0; i < 300 && line->ended_notice() == nullptr; ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_NE(line->ended_notice(), nullptr);
  EXPECT_STREQ(line->ended_notice(), "fin du fichier");

  std::lock_guard lock(mutex);
  // 60 ms of a 1000 Hz tone: about 120 changes, all of them, as the analysis counts them.
  ASSERT_GE(got.size(), 110u);
  EXPECT_EQ(got.size(), analysis->changes);
  EXPECT_EQ(line->changes(), got.size());
  for (const auto& c : got) {
    EXPECT_TRUE(c.dsr_changed);
    EXPECT_EQ(c.count, platform::timer_count_at(c.when));
  }
  // Sample 0 was stamped when the line was armed, not when the file was opened 200 ms before
  // (the margin is for a loaded machine, not a measure of speed).
  EXPECT_GE(to_s(got.front().when - start), 0.0);
  EXPECT_LT(to_s(got.front().when - start), 0.15);
  EXPECT_NEAR(to_s(got.back().when - got.front().when), 0.060, 0.002);
  // The sound behind the line is the file's, sample for sample at its rate, kept from the
  // arming: what a recording of the span would hold.
  platform::ReceivedSound& sound = line->sound();
  EXPECT_EQ(sound.rate(), 48000u);
  std::vector<float> kept;
  const Nanos first = sound.copy(start - 1s, clock.now(), kept);
  EXPECT_GE(to_s(first - start), 0.0);
  EXPECT_LT(to_s(first - start), 0.15);
  ASSERT_EQ(kept.size(), r.samples.size());
  // Within two 16-bit steps: the file's and the ring's.
  for (size_t i = 0; i < kept.size(); ++i) ASSERT_NEAR(kept[i], r.samples[i], 2.0 / 32767) << i;
}

TEST(AudioReceiveLine, ABadFileOrDeviceGivesItsSentence) {
  SteadyClock clock;
  std::string sentence;
  EXPECT_FALSE(app::open_audio_receive_line({RxChoice::Kind::kFile, "/nonexistent/ping.wav"}, clock,
                                            sentence));
  EXPECT_NE(sentence.find("/nonexistent/ping.wav"), std::string::npos) << sentence;
  EXPECT_FALSE(
      app::open_audio_receive_line({RxChoice::Kind::kAlsa, "vela_no_such_card"}, clock, sentence));
  EXPECT_NE(sentence.find("vela_no_such_card"), std::string::npos) << sentence;
}

// A live source that gives one block and then fails, as a sound card pulled out would.
class FailingSource : public platform::AudioSource {
 public:
  uint32_t rate() const override { return 8000; }
  bool read(std::vector<float>& samples, Nanos& first_sample_time) override {
    if (done_.exchange(true)) return false;
    samples.assign(80, 0.0f);
    first_sample_time = Nanos{0};
    return true;
  }
  Nanos block_length() const override { return std::chrono::milliseconds{10}; }
  void stop() override {}
  std::string status() const override { return done_ ? "carte son perdue" : ""; }

 private:
  std::atomic<bool> done_{false};
};

// The title row must not call a live source's failure the end of a file.
TEST(AudioReceiveLine, ALiveSourceThatStopsIsNotAFileEnd) {
  platform::AudioReceiveLine line(std::make_unique<FailingSource>());
  for (int i = 0; i < 300 && line.ended_notice() == nullptr; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_NE(line.ended_notice(), nullptr);
  EXPECT_STREQ(line.ended_notice(), "son interrompu");
}

}  // namespace
}  // namespace vela::testing
