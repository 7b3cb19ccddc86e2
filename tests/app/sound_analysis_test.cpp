// Tests of the sound-file analysis: changes, tone and bursts of a file written by the test, the
// report's lines, and a bad file.
#include "app/sound_analysis.hpp"

#include <gtest/gtest.h>

#include "support/soundcard_files.hpp"
#include "support/soundcard_signals.hpp"

namespace vela::testing {
namespace {

using namespace std::chrono_literals;
using app::analyse_sound_file;
using platform::Mark;
using platform::Nanos;

TEST(SoundAnalysis, FindsTheChangesTheToneAndTheBursts) {
  // Three bursts of "K" (dash dot dash, 6 ms dots) at 1200 Hz, 20 dB above the noise.
  std::vector<Mark> marks;
  const std::vector<Nanos> starts = {1s, 3s, 5500ms};
  for (Nanos start : starts) {
    for (const Mark& m : morse_marks("K", 6ms)) {
      marks.push_back({start + m.start, start + m.end});
    }
  }
  KeyedTone k;
  k.tone_hz = 1200;
  k.snr_db = 20;
  const Rendered r = render_keyed(k, marks, 7s);
  TempDir dir;
  const std::string path = dir.file("three.wav");
  ASSERT_TRUE(write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, r.samples));

  std::string sentence;
  const auto a = analyse_sound_file(path, sentence);
  ASSERT_TRUE(a) << sentence;
  EXPECT_EQ(a->rate, 48000u);
  EXPECT_EQ(a->channels, 1);
  EXPECT_NEAR(a->seconds, 7.0, 1e-9);
  EXPECT_NEAR(a->tone_hz, 1200.0, 12.0);
  // About one change per half-period of the 7 dots of tone in each burst.
  EXPECT_NEAR(static_cast<double>(a->changes), 3 * 7 * 0.006 * 2400, 3 * 6.0);
  ASSERT_EQ(a->bursts.size(), 3u);
  uint64_t total = 0;
  for (size_t i = 0; i < 3; ++i) {
    const double first = to_s(starts[i]), last = first + 0.054;  // 9 dots
    EXPECT_NEAR(a->bursts[i].start_s, first, 1.0 / 1200) << "burst " << i;
    EXPECT_NEAR(a->bursts[i].end_s, last, 1.0 / 1200) << "burst " << i;
    total += a->bursts[i].changes;
  }
  EXPECT_EQ(total, a->changes);

  const std::string report = app::format_analysis(*a);
  EXPECT_NE(report.find("Changements : " + std::to_string(a->changes) + "\n"), std::string::npos);
  EXPECT_NE(report.find("Tonalité estimée : 1"), std::string::npos) << report;
  EXPECT_NE(report.find("Salves : 3"), std::string::npos) << report;
  EXPECT_NE(report.find("  2 : de 3.00"), std::string::npos) << report;
}

TEST(SoundAnalysis, SilenceHasNoToneAndABadFileIsNamed) {
  TempDir dir;
  const std::string quiet = dir.file("quiet.wav");
  ASSERT_TRUE(write_sound(quiet, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1,
                          white_noise(8000, 0.01, 3s, 4)));
  std::string sentence;
  const auto a = analyse_sound_file(quiet, sentence);
  ASSERT_TRUE(a) << sentence;
  EXPECT_EQ(a->changes, 0u);
  EXPECT_EQ(a->tone_hz, 0.0);
  EXPECT_TRUE(a->bursts.empty());
  EXPECT_NE(app::format_analysis(*a).find("aucune"), std::string::npos);

  EXPECT_FALSE(analyse_sound_file(dir.file("absent.wav"), sentence));
  EXPECT_NE(sentence.find("absent.wav"), std::string::npos);
}

}  // namespace
}  // namespace vela::testing
