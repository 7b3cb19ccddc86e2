// Tests of the sound-file analysis: changes, tone and bursts of files written by the test (a ping
// at the start or after digital silence, any rate, format and channel), the reports and a bad file.
#include "app/sound_analysis.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/soundcard_files.hpp"
#include "support/soundcard_signals.hpp"

namespace vela::testing {
namespace {

using namespace std::chrono_literals;
using app::analyse_sound_file;
using platform::Mark;
using platform::Nanos;
using platform::linux_dev::ChannelUse;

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
  for (const app::SoundBurst& b : a->bursts) {
    EXPECT_NEAR(b.tone_hz, 1200.0, 12.0);
    EXPECT_NEAR(b.lpm, 1000.0, 100.0);  // 6 ms dots
    EXPECT_EQ(b.marks, 3u);
    EXPECT_EQ(b.first_frame, std::llround(b.start_s * 48000));
    EXPECT_GT(b.end_frame, std::llround(b.end_s * 48000));
  }

  const std::string report = app::format_analysis(*a);
  EXPECT_NE(report.find("Changements : " + std::to_string(a->changes) + "\n"), std::string::npos);
  EXPECT_NE(report.find("Tonalité estimée : 1"), std::string::npos) << report;
  EXPECT_NE(report.find("Salves : 3"), std::string::npos) << report;
  EXPECT_NE(report.find("  2 : de 3.00"), std::string::npos) << report;
  EXPECT_NE(report.find("mono"), std::string::npos) << report;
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

// "QQ1QQ QQ0QQ 26 26" at 1000 letters a minute starting at `at`.
std::vector<Mark> text_at(Nanos at, Nanos* length = nullptr) {
  auto marks = morse_marks("QQ1QQ QQ0QQ 26 26", 6ms, length);
  for (Mark& m : marks) {
    m.start += at;
    m.end += at;
  }
  return marks;
}

struct StartCase {
  const char* name;
  Nanos silence;  // digital silence at the start of the file
  Nanos noise;    // then noise alone, then the ping
};

// A ping at the very start of a file, or right after digital silence, or after silence and
// some noise: one burst from the ping's first mark, at its pitch, speed and signal-to-noise
// ratio, with the crossings of its marks.
TEST(SoundAnalysis, APingIsFoundAtTheStartAndAfterDigitalSilence) {
  TempDir dir;
  for (const StartCase sc : {StartCase{"at_zero", 0s, 0s}, StartCase{"after_silence", 3s, 0s},
                             StartCase{"after_silence_and_noise", 3s, 1s}}) {
    SCOPED_TRACE(sc.name);
    Nanos length;
    const auto marks = text_at(sc.silence + sc.noise, &length);
    KeyedTone k;
    k.tone_hz = 1000;
    k.snr_db = 15;
    k.snr_band_hz = 2500;
    const Nanos total = sc.silence + sc.noise + length + 1s;
    Rendered r = render_keyed(k, marks, total);
    const auto quiet = static_cast<size_t>(to_s(sc.silence) * k.rate);
    std::fill(r.samples.begin(), r.samples.begin() + static_cast<std::ptrdiff_t>(quiet), 0.0f);
    const std::string path = dir.file(std::string(sc.name) + ".wav");
    ASSERT_TRUE(write_sound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 1, r.samples));

    std::string sentence;
    const auto a = analyse_sound_file(path, sentence);
    ASSERT_TRUE(a) << sentence;
    ASSERT_EQ(a->bursts.size(), 1u) << app::format_analysis(*a);
    const app::SoundBurst& b = a->bursts[0];
    EXPECT_NEAR(b.start_s, to_s(marks.front().start), 1e-3);
    EXPECT_NEAR(b.end_s, to_s(marks.back().end), 1e-3);
    EXPECT_NEAR(b.tone_hz, 1000.0, 10.0);
    EXPECT_NEAR(b.lpm, 1000.0, 100.0);
    EXPECT_NEAR(b.snr_db, 15.0, 3.0);
    EXPECT_GE(static_cast<double>(a->changes), 0.95 * static_cast<double>(r.crossings_s.size()));
    // The filters ring on for a crossing or so past the end of a mark.
    EXPECT_LE(static_cast<double>(a->changes), 1.03 * static_cast<double>(r.crossings_s.size()));
  }
}

struct FileCase {
  const char* name;
  int rate;
  int channels;
  int format;
};

// The same sending at any rate from 4 to 192 kHz, in any sample format and channel count, gives
// the same burst with the same number of changes within 1 %.
TEST(SoundAnalysis, AnyRateFormatAndChannelCountGivesTheSameBurst) {
  TempDir dir;
  Nanos length;
  const auto marks = text_at(500ms, &length);
  const Nanos total = length + 1s;
  std::optional<double> reference;
  for (const FileCase fc : {
           FileCase{"48k_float", 48000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
           FileCase{"4k_pcm16", 4000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
           FileCase{"8k_pcm8", 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
           FileCase{"11k_stereo_pcm16", 11025, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
           FileCase{"44k_pcm24", 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
           FileCase{"96k_4ch_pcm32", 96000, 4, SF_FORMAT_WAV | SF_FORMAT_PCM_32},
           FileCase{"192k_stereo_float", 192000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
           FileCase{"44k_flac", 44100, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
       }) {
    SCOPED_TRACE(fc.name);
    KeyedTone k;
    k.rate = static_cast<uint32_t>(fc.rate);
    k.tone_hz = 1000;
    k.snr_db = 20;
    k.snr_band_hz = 2500;
    const Rendered r = render_keyed(k, marks, total);
    // Every channel carries the same sound: the mix is the sound itself.
    std::vector<float> frames;
    for (float v : r.samples) frames.insert(frames.end(), static_cast<size_t>(fc.channels), v);
    const std::string path = dir.file(std::string(fc.name) + ".snd");
    ASSERT_TRUE(write_sound(path, fc.format, fc.rate, fc.channels, frames));
    std::string sentence;
    const auto a = analyse_sound_file(path, sentence);
    ASSERT_TRUE(a) << sentence;
    EXPECT_EQ(a->rate, static_cast<uint32_t>(fc.rate));
    EXPECT_EQ(a->channels, fc.channels);
    ASSERT_EQ(a->bursts.size(), 1u) << app::format_analysis(*a);
    EXPECT_NEAR(a->bursts[0].start_s, to_s(marks.front().start), 1e-3);
    EXPECT_NEAR(a->bursts[0].tone_hz, 1000.0, 10.0);
    const auto changes = static_cast<double>(a->changes);
    if (!reference) reference = changes;
    EXPECT_NEAR(changes, *reference, 0.01 * *reference);
  }
}

// In a stereo file with a different sending on each side, the chosen side is the one heard,
// and the report says which.
TEST(SoundAnalysis, TheChosenChannelIsHeardAndNamed) {
  TempDir dir;
  Nanos length;
  const auto marks = text_at(500ms, &length);
  KeyedTone left, right;
  left.tone_hz = 800;
  right.tone_hz = 1600;
  left.snr_db = right.snr_db = 20;
  right.seed = 2;
  const Rendered l = render_keyed(left, marks, length + 1s);
  const Rendered r = render_keyed(right, marks, length + 1s);
  std::vector<float> frames;
  for (size_t i = 0; i < l.samples.size(); ++i) {
    frames.push_back(l.samples[i]);
    frames.push_back(r.samples[i]);
  }
  const std::string path = dir.file("two.wav");
  ASSERT_TRUE(write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, frames));
  struct SideCase {
    ChannelUse use;
    double hz;
    const char* named;
  };
  for (const SideCase sc : {SideCase{ChannelUse::kLeft, 800, "voie gauche"},
                            SideCase{ChannelUse::kRight, 1600, "voie droite"}}) {
    std::string sentence;
    const auto a = analyse_sound_file(path, sentence, sc.use);
    ASSERT_TRUE(a) << sentence;
    EXPECT_NEAR(a->tone_hz, sc.hz, sc.hz / 100) << sc.named;
    EXPECT_NE(app::format_analysis(*a).find(sc.named), std::string::npos) << sc.named;
  }
}

// The tab-separated report: the header, then one line per burst with its five figures.
TEST(SoundAnalysis, TsvHasAHeaderAndOneLinePerBurst) {
  app::SoundAnalysis a;
  app::SoundBurst b;
  b.start_s = 1.25;
  b.end_s = 1.5;
  b.tone_hz = 1012.4;
  b.snr_db = 7.25;
  b.lpm = 987;
  a.bursts = {b, b};
  a.bursts[1].start_s = 4.0;
  a.bursts[1].end_s = 4.012;
  a.bursts[0].reading.text = "CQ F6ABC";
  EXPECT_EQ(app::format_analysis_tsv(a),
            "start_s\tlength_ms\ttone_hz\tsnr_db\tlpm\ttext\n"
            "1.250\t250\t1012.4\t7.2\t987\tCQ F6ABC\n"
            "4.000\t12\t1012.4\t7.2\t987\t\n");
  EXPECT_EQ(app::format_analysis_tsv(app::SoundAnalysis{}),
            "start_s\tlength_ms\ttone_hz\tsnr_db\tlpm\ttext\n");
}

// The bursts of a file read again from its sound: the text of each ping, and one picture a
// burst, PING.png then PING-2.png.
TEST(SoundAnalysis, EachBurstIsReadAndDrawn) {
  const std::string texts[] = {"CQ F6ABC", "RRR 73"};
  std::vector<Mark> marks;
  for (int i = 0; i < 2; ++i) {
    for (const Mark& m : morse_marks(texts[i], 6ms)) {
      marks.push_back({m.start + 500ms + i * 3s, m.end + 500ms + i * 3s});
    }
  }
  KeyedTone k;
  k.snr_db = 25;
  const Rendered r = render_keyed(k, marks, 6s);
  TempDir temp;
  const std::string path = temp.file("two.wav");
  ASSERT_TRUE(write_sound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, r.samples));
  std::string sentence;
  auto a = app::analyse_sound_file(path, sentence);
  ASSERT_TRUE(a) << sentence;
  ASSERT_EQ(a->bursts.size(), 2u);
  std::vector<std::string> pictures;
  ASSERT_TRUE(app::read_bursts(*a, platform::linux_dev::ChannelUse::kMix, sentence,
                               temp.file("ping.png"), pictures))
      << sentence;
  EXPECT_EQ(a->bursts[0].reading.text, texts[0]);
  EXPECT_EQ(a->bursts[1].reading.text, texts[1]);
  EXPECT_NEAR(a->bursts[0].reading.lpm, 1000, 10);
  EXPECT_EQ(pictures, (std::vector<std::string>{temp.file("ping.png"), temp.file("ping-2.png")}));
  for (const std::string& p : pictures) EXPECT_GT(std::filesystem::file_size(p), 1000u) << p;
  EXPECT_NE(app::format_analysis(*a).find("texte : RRR 73"), std::string::npos);
  // A picture that cannot be written says which file.
  EXPECT_FALSE(app::read_bursts(*a, platform::linux_dev::ChannelUse::kMix, sentence,
                                "/proc/vela/ping.png", pictures));
  EXPECT_NE(sentence.find("/proc/vela/ping.png"), std::string::npos) << sentence;
}

}  // namespace
}  // namespace vela::testing
