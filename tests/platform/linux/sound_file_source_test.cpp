// Tests of the sound-file source: files of several formats written by the test and read back,
// the down-mix, bad files, the real-time pacing, and the whole audio path to line changes.
#include "platform/linux/sound_file_source.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/common/audio_line_feed.hpp"
#include "support/soundcard_files.hpp"
#include "support/soundcard_signals.hpp"

namespace vela::testing {
namespace {

using namespace std::chrono_literals;
using platform::Nanos;
using platform::linux_dev::ChannelUse;
using platform::linux_dev::SoundFileSource;

// One HSCW text keyed on a tone, with a second of noise before it.
Rendered hscw_signal(uint32_t rate, double snr_db) {
  Nanos length;
  auto marks = morse_marks("QQ1QQ QQ0QQ 26 26", 6ms, &length);
  for (auto& m : marks) {
    m.start += 1s;
    m.end += 1s;
  }
  KeyedTone k;
  k.rate = rate;
  k.snr_db = snr_db;
  return render_keyed(k, marks, length + 1500ms);
}

std::vector<float> read_all(SoundFileSource& source, std::vector<Nanos>* times = nullptr) {
  std::vector<float> all, block;
  Nanos first{0};
  while (source.read(block, first)) {
    if (times) times->push_back(first);
    all.insert(all.end(), block.begin(), block.end());
  }
  return all;
}

struct FormatCase {
  const char* name;
  int format;
  int rate;
  double step;  // quantisation step of the format (full scale 1.0)
};

// Each format comes back sample for sample within its quantisation, and the comparator finds
// (nearly) the same changes in it as in the samples that were written.
TEST(SoundFileSource, FormatsReadBackAndGiveTheSameChanges) {
  TempDir dir;
  for (const FormatCase fc :
       {FormatCase{"pcm8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1.0 / 128},
        FormatCase{"pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 1.0 / 32768},
        FormatCase{"pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 1.0 / 8388608},
        FormatCase{"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1e-7},
        FormatCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1.0 / 32768}}) {
    SCOPED_TRACE(fc.name);
    const Rendered r = hscw_signal(static_cast<uint32_t>(fc.rate), 20);
    const std::string path = dir.file(std::string(fc.name) + ".snd");
    ASSERT_TRUE(write_sound(path, fc.format, fc.rate, 1, r.samples));
    std::string sentence;
    auto source = SoundFileSource::open(path, nullptr, sentence);
    ASSERT_TRUE(source) << sentence;
    EXPECT_EQ(source->rate(), static_cast<uint32_t>(fc.rate));
    std::vector<Nanos> times;
    const auto back = read_all(*source, &times);
    ASSERT_EQ(back.size(), r.samples.size());
    double worst = 0;
    for (size_t i = 0; i < back.size(); ++i) {
      worst = std::max(worst, std::abs(static_cast<double>(back[i]) - r.samples[i]));
    }
    // Rounding to the format, and libsndfile's scale of 2^(bits-1) - 1 on the way in.
    EXPECT_LE(worst, 2 * fc.step);
    // Block times follow the sample count from 0.
    size_t at = 0;
    for (size_t b = 0; b < times.size(); ++b, at += 256) {
      EXPECT_NEAR(to_s(times[b]), static_cast<double>(at) / fc.rate, 1e-9);
    }
    platform::Comparator written(static_cast<uint32_t>(fc.rate)),
        read(static_cast<uint32_t>(fc.rate));
    const auto expected = compare(written, r.samples);
    const auto got = compare(read, back);
    EXPECT_FALSE(expected.empty());
    // Rounding moves a few marginal decisions at the edges of the bursts.
    EXPECT_NEAR(static_cast<double>(got.size()), static_cast<double>(expected.size()),
                0.005 * static_cast<double>(expected.size()));
    EXPECT_NE(source->status().find("lu jusqu'au bout"), std::string::npos) << source->status();
  }
}

// Stereo: the mix averages the channels; the left channel alone can be taken instead.
TEST(SoundFileSource, StereoIsMixedOrLeftChannel) {
  TempDir dir;
  const std::string path = dir.file("stereo.wav");
  std::vector<float> frames;
  for (int i = 0; i < 1000; ++i) {
    frames.push_back(0.5f);    // left
    frames.push_back(-0.25f);  // right
  }
  ASSERT_TRUE(write_sound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2, frames));
  struct UseCase {
    ChannelUse use;
    float expected;
  };
  for (const UseCase uc : {UseCase{ChannelUse::kMix, 0.125f}, UseCase{ChannelUse::kLeft, 0.5f}}) {
    std::string sentence;
    auto source = SoundFileSource::open(path, nullptr, sentence, uc.use);
    ASSERT_TRUE(source) << sentence;
    EXPECT_EQ(source->channels(), 2);
    const auto mono = read_all(*source);
    ASSERT_EQ(mono.size(), 1000u);
    for (float v : mono) ASSERT_FLOAT_EQ(v, uc.expected);
  }
}

// A file that cannot be used is refused with a sentence naming it.
TEST(SoundFileSource, BadFilesAreNamedInTheSentence) {
  TempDir dir;
  const std::string text = dir.file("notes.txt");
  std::ofstream(text) << "ceci n'est pas du son\n";
  const std::string fast = dir.file("fast.wav");
  ASSERT_TRUE(write_sound(fast, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 400000, 1,
                          std::vector<float>(960, 0.1f)));
  const std::string slow = dir.file("slow.wav");
  ASSERT_TRUE(
      write_sound(slow, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1, std::vector<float>(400, 0.1f)));
  const std::string empty = dir.file("empty.wav");
  ASSERT_TRUE(write_sound(empty, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, {}));
  for (const std::string& path : {dir.file("missing.wav"), text, fast, slow, empty}) {
    std::string sentence;
    EXPECT_FALSE(SoundFileSource::open(path, nullptr, sentence)) << path;
    EXPECT_NE(sentence.find("« " + path + " »"), std::string::npos) << sentence;
  }
  std::string sentence;
  SoundFileSource::open(fast, nullptr, sentence);
  EXPECT_NE(sentence.find("400000 Hz"), std::string::npos) << sentence;
}

// A clock whose time moves on by a fixed step at every reading.
class SteppingClock : public platform::Clock {
 public:
  Nanos now() override { return t_ += 10ms; }
  void wait_until(Nanos deadline) override { t_ = std::max(t_, deadline); }
  void sleep(uint16_t s) override { t_ += std::chrono::seconds{s}; }
  platform::TimeOfDay gettime() override { return {}; }
  platform::Date getdate() override { return {}; }
  uint8_t read_rtc_seconds() override { return 0; }
  Nanos t_{5s};
};

// In real time a block is handed over only once its last sample is due, and its samples are
// stamped from the time of the first read.
TEST(SoundFileSource, RealTimeBlocksComeWhenTheirLastSampleIsDue) {
  TempDir dir;
  const std::string path = dir.file("short.wav");
  ASSERT_TRUE(
      write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, std::vector<float>(2000, 0.1f)));
  SteppingClock clock;
  std::string sentence;
  auto source = SoundFileSource::open(path, &clock, sentence);
  ASSERT_TRUE(source) << sentence;
  std::vector<float> block;
  Nanos first{0}, start{-1};
  int64_t frames = 0;
  while (source->read(block, first)) {
    if (start < Nanos{0}) start = first;
    EXPECT_EQ(first, start + Nanos{frames * 125'000});  // 125 us a sample at 8 kHz
    frames += static_cast<int64_t>(block.size());
    EXPECT_GE(clock.t_, start + Nanos{frames * 125'000});
  }
  EXPECT_EQ(frames, 2000);
}

// The whole path: a file's tone reaches the receive line as changes stamped like DSR changes.
TEST(AudioLineFeed, FileChangesReachTheLineStampedWithTheTimerCount) {
  TempDir dir;
  const std::string path = dir.file("ping.wav");
  const Rendered r = hscw_signal(48000, 20);
  ASSERT_TRUE(write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, r.samples));
  std::string sentence;
  auto source = SoundFileSource::open(path, nullptr, sentence);
  ASSERT_TRUE(source) << sentence;
  std::vector<platform::LineChange> got;
  platform::AudioLineFeed feed(std::move(source),
                               [&got](const platform::LineChange& c) { got.push_back(c); });
  feed.wait_for_end();
  EXPECT_TRUE(feed.ended());
  platform::Comparator direct(48000);
  std::vector<float> quantised(r.samples.size());
  for (size_t i = 0; i < quantised.size(); ++i) {
    quantised[i] =
        static_cast<float>(static_cast<double>(std::lround(r.samples[i] * 32768.0)) / 32768.0);
  }
  const auto expected = compare(direct, quantised);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(feed.changes(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(got[i].dsr_changed);
    EXPECT_NEAR(static_cast<double>((got[i].when - expected[i]).count()), 0.0, 1000.0);
    EXPECT_EQ(got[i].count, platform::timer_count_at(got[i].when));
  }
}

}  // namespace
}  // namespace vela::testing
