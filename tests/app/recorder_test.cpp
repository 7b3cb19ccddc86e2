// The saving of what was received: which freezes are saved under each setting, what the files
// hold (the sound from a second before the span, the changes of the span only, the metadata,
// the pictures), the name the pings log gets, and a recording played back through the
// comparator giving the capture it was saved from.
#include "app/recorder.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "app/radio_devices.hpp"
#include "platform/common/audio_line_feed.hpp"
#include "platform/common/sound_history.hpp"
#include "platform/linux/sound_file_source.hpp"
#include "platform/sim/sim_meteor_station.hpp"
#include "receiver/capture_buffer.hpp"
#include "support/sim_station.hpp"

namespace vela::app {
namespace {

namespace fs = std::filesystem;
using platform::Nanos;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct TempFolder {
  TempFolder()
      : path(fs::temp_directory_path() /
             ("vela-recorder-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))) {}
  ~TempFolder() { fs::remove_all(path); }
  // The files there by extension (".flac", ".txt", ".png"...), one each expected.
  std::map<std::string, fs::path> files() const {
    std::map<std::string, fs::path> out;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(path, error)) {
      out[e.path().extension().string()] = e.path();
    }
    return out;
  }
  fs::path path;
  static inline int counter = 0;
};

void note_change(Station& s, Nanos when) {
  auto& t = s.changements;
  const uint64_t n = t.ecrits.load();
  t.ns[n % TempsDesChangements::kTaille] = when.count();
  t.ecrits = n + 1;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

SF_INFO sound_info(const fs::path& path, std::string& comment) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f != nullptr) {
    const char* c = sf_get_string(f, SF_STR_COMMENT);
    comment = c != nullptr ? c : "";
    sf_close(f);
  }
  return info;
}

// A station on virtual time whose receive line heard noise (16 kHz) from 0 to 10 s with a
// 1000 Hz ping from 5 to 6 s, armed at 3 s, with changes noted at 2.5, 4, 5 and 9 s, frozen at
// 8 s by `cause`.
struct FrozenStation {
  explicit FrozenStation(bool with_sound) {
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 0.02);
    std::vector<float> block(1600);
    for (int b = 0; b < 100; ++b) {
      for (size_t i = 0; i < block.size(); ++i) {
        const double t = (b * 1600.0 + static_cast<double>(i)) / 16000;
        const double ping = t >= 5 && t < 6 ? 0.3 * std::sin(2 * M_PI * 1000 * t) : 0.0;
        block[i] = static_cast<float>(ping + noise(random));
      }
      history.append(block, milliseconds{100 * b});
    }
    if (with_sound) s.station.dev.sound = &history;
    s.sim.clock.wait_until(seconds{3});
    razdelta(s.station);
    for (int ms : {2500, 4000, 5000, 9000}) note_change(s.station, milliseconds{ms});
    s.sim.clock.wait_until(seconds{8});
  }
  void freeze(Gel::Cause cause) { geler(s.station, cause); }

  testing::SimStation s;
  platform::SoundHistory history{16000, 60};
};

// Waits (at most 30 s) until `recorder` has saved `count` recordings.
void wait_saved(const Recorder& recorder, uint32_t count) {
  const auto deadline = std::chrono::steady_clock::now() + seconds{30};
  while (recorder.saved() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds{10});
  }
  ASSERT_EQ(recorder.saved(), count);
}

TEST(Recorder, EachSettingSavesItsFreezes) {
  struct Case {
    RecordMode mode;
    Gel::Cause cause;
    bool saved;
  };
  const Case cases[] = {
      {RecordMode::freezes, Gel::Cause::touche, true},
      {RecordMode::freezes, Gel::Cause::periode, false},
      {RecordMode::periods, Gel::Cause::touche, true},
      {RecordMode::periods, Gel::Cause::periode, true},
      {RecordMode::off, Gel::Cause::touche, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode) * 10 + static_cast<int>(c.cause));
    TempFolder dir;
    FrozenStation f(true);
    {
      Recorder recorder(f.s.station, f.s.sim.clock, {c.mode, "", 1000, RecordingFormat::flac},
                        dir.path, "sim");
      f.freeze(c.cause);
      // Left to finish: a recorder stopped at once saves the sound but not the pictures.
      if (c.saved) wait_saved(recorder, 1);
    }
    const auto files = dir.files();
    EXPECT_EQ(files.count(".flac"), c.saved ? 1U : 0U);
    EXPECT_EQ(files.count(".txt"), c.saved ? 1U : 0U);
    // The pictures of the pings come with the operator's freezes only.
    EXPECT_EQ(files.count(".png"), c.saved && c.cause == Gel::Cause::touche ? 1U : 0U);
  }
}

TEST(Recorder, SavesTheSpanWithASecondBeforeItAndItsChangesOnly) {
  for (RecordingFormat format : {RecordingFormat::flac, RecordingFormat::wav}) {
    TempFolder dir;
    FrozenStation f(true);
    f.s.st.e = '5';
    {
      Recorder recorder(f.s.station, f.s.sim.clock, {RecordMode::periods, "", 1000, format},
                        dir.path, "wav:in.wav");
      f.freeze(Gel::Cause::periode);
    }
    auto files = dir.files();
    const std::string ext = format == RecordingFormat::flac ? ".flac" : ".wav";
    ASSERT_EQ(files.count(ext), 1U);
    std::string comment;
    const SF_INFO info = sound_info(files[ext], comment);
    EXPECT_EQ(info.samplerate, 16000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.frames, 6 * 16000);  // from 2 s (a second before the arming) to 8 s
    for (const char* fact : {"source=wav:in.wav", "rate=16000", "period=30 s", "cause=period"}) {
      EXPECT_NE(comment.find(fact), std::string::npos) << comment;
    }
    const std::string text = read_text(files[".txt"]);
    EXPECT_NE(text.find("# sound " + files[ext].filename().string() + "\n# sound_start_s -1.000\n"),
              std::string::npos)
        << text;
    // 4 s and 5 s, from the arming at 3 s; not 2.5 s (before) nor 9 s (after the freeze).
    EXPECT_NE(text.find("# changes 2\n# t_us\n1000000\n2000000\n"), std::string::npos) << text;
    EXPECT_EQ(files[".txt"].stem(), files[ext].stem());
  }
}

TEST(Recorder, TheDsrLineLeavesTheCaptureAlone) {
  TempFolder dir;
  FrozenStation f(false);
  {
    Recorder recorder(f.s.station, f.s.sim.clock, {}, dir.path, "serial");
    f.freeze(Gel::Cause::touche);
  }
  const auto files = dir.files();
  ASSERT_EQ(files.size(), 1U);
  const std::string text = read_text(files.at(".txt"));
  EXPECT_NE(text.find("# source serial\n"), std::string::npos) << text;
  EXPECT_NE(text.find("# sound -\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n1000000\n2000000\n"), std::string::npos) << text;
}

TEST(Recorder, NamesTheRecordingOfASpanOnceItIsSureToBeSaved) {
  for (RecordMode mode : {RecordMode::freezes, RecordMode::periods, RecordMode::off}) {
    TempFolder dir;
    FrozenStation f(true);
    std::string before, after;
    {
      Recorder recorder(f.s.station, f.s.sim.clock, {mode, "", 1000, RecordingFormat::flac},
                        dir.path, "sim");
      const Nanos span = f.s.station.arme_depuis;
      before = recorder.recording_for(span);
      f.freeze(Gel::Cause::touche);
      after = recorder.recording_for(span);
    }
    const auto files = dir.files();
    switch (mode) {
      case RecordMode::freezes:  // only once the operator froze it
        EXPECT_EQ(before, "");
        ASSERT_EQ(files.count(".flac"), 1U);
        EXPECT_EQ(after, files.at(".flac").filename());
        break;
      case RecordMode::periods:  // every span is saved at its end
        ASSERT_EQ(files.count(".flac"), 1U);
        EXPECT_EQ(before, files.at(".flac").filename());
        EXPECT_EQ(after, before);
        break;
      case RecordMode::off:
        EXPECT_EQ(before + after, "");
        EXPECT_TRUE(files.empty());
        break;
    }
  }
}

// Waits (at most 20 s) until the span's stream in `dir` holds `frames`; its path, or empty.
fs::path wait_for_stream(const TempFolder& dir, sf_count_t frames) {
  const auto deadline = std::chrono::steady_clock::now() + seconds{20};
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& e : fs::directory_iterator(dir.path, error)) {
      const std::string name = e.path().filename().string();
      if (!name.ends_with(".part.wav")) continue;
      std::string comment;
      if (sound_info(e.path(), comment).frames == frames) return e.path();
    }
    std::this_thread::sleep_for(milliseconds{20});
  }
  return {};
}

TEST(Recorder, APeriodIsStreamedWhileReceivedThenReplacedByItsRecording) {
  // Armed at 3 s, the clock at 8 s: the stream holds 2 s (the pre-roll) to 7.7 s (the lag).
  constexpr sf_count_t kStreamed = (7700 - 2000) * 16;
  for (bool frozen : {true, false}) {
    SCOPED_TRACE(frozen ? "frozen" : "the station stopped during the reception");
    TempFolder dir;
    FrozenStation f(true);
    fs::path part;
    {
      Recorder recorder(f.s.station, f.s.sim.clock,
                        {RecordMode::periods, "", 1000, RecordingFormat::flac}, dir.path, "sim");
      part = wait_for_stream(dir, kStreamed);
      ASSERT_FALSE(part.empty()) << "nothing streamed";
      if (frozen) f.freeze(Gel::Cause::periode);
    }
    auto files = dir.files();
    if (frozen) {
      EXPECT_FALSE(fs::exists(part));
      ASSERT_EQ(files.count(".flac"), 1U);
      std::string comment;
      EXPECT_EQ(sound_info(files[".flac"], comment).frames, 6 * 16000);
      EXPECT_EQ(files[".flac"].stem().string() + ".part.wav", part.filename().string());
    } else {
      std::string comment;
      EXPECT_EQ(sound_info(part, comment).frames, kStreamed);
      EXPECT_NE(comment.find("cause=reception"), std::string::npos) << comment;
      EXPECT_EQ(files.count(".flac"), 0U);
    }
  }
}

TEST(Recorder, AReceptionKilledKeepsItsSoundUpToTheLastStep) {
  constexpr sf_count_t kStreamed = (7700 - 2000) * 16;
  TempFolder dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FrozenStation f(true);
    Recorder recorder(f.s.station, f.s.sim.clock,
                      {RecordMode::periods, "", 1000, RecordingFormat::flac}, dir.path, "sim");
    for (;;) pause();
  }
  const fs::path part = wait_for_stream(dir, kStreamed);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_FALSE(part.empty()) << "nothing streamed before the kill";
  // Read back whole, the same sound as the station heard from 2 s to 7.7 s.
  FrozenStation same(true);
  std::vector<float> heard;
  same.history.copy(seconds{2}, milliseconds{7700}, heard);
  SF_INFO info{};
  SNDFILE* file = sf_open(part.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  std::vector<float> back(static_cast<size_t>(info.frames));
  EXPECT_EQ(sf_read_float(file, back.data(), info.frames), kStreamed);
  sf_close(file);
  ASSERT_EQ(back.size(), heard.size());
  for (size_t i = 0; i < back.size(); ++i) ASSERT_NEAR(back[i], heard[i], 1.0 / 32767) << i;
}

// The simulated station's first `seconds`, read as fast as the test asks.
class FirstSeconds : public platform::AudioSource {
 public:
  FirstSeconds(uint32_t seed, int length_s)
      : sky_(nullptr,
             [seed] {
               platform::sim::MeteorScript script = simulated_sky(seed);
               script.mean_interval = seconds{2};
               return script;
             }()),
        left_(static_cast<int64_t>(sky_.rate()) * length_s) {}
  uint32_t rate() const override { return sky_.rate(); }
  bool read(std::vector<float>& samples, Nanos& first) override {
    if (left_ <= 0 || !sky_.read(samples, first)) return false;
    left_ -= static_cast<int64_t>(samples.size());
    return true;
  }
  Nanos block_length() const override { return sky_.block_length(); }
  void stop() override { sky_.stop(); }
  std::string status() const override { return {}; }

 private:
  platform::sim::SimMeteorStation sky_;
  int64_t left_;
};

TEST(Recorder, ARecordingPlayedBackGivesTheSameCapture) {
  // The simulated sky heard for 40 s; the span from 10 s to 35 s frozen and saved; the saved
  // file through the comparator again: the changes of the span, counted again, within 1 %.
  TempFolder dir;
  testing::SimStation s;
  std::vector<Nanos> heard;
  platform::AudioLineFeed live(
      std::make_unique<FirstSeconds>(7, 40),
      [&heard](const platform::LineChange& c) { heard.push_back(c.when); });
  live.wait_for_end();
  for (Nanos t : heard) note_change(s.station, t);
  s.station.dev.sound = &live.sound();
  s.sim.clock.wait_until(seconds{10});
  razdelta(s.station);
  s.sim.clock.wait_until(seconds{35});
  {
    Recorder recorder(s.station, s.sim.clock, {}, dir.path, "sim");
    geler(s.station, Gel::Cause::touche);
  }
  const auto in_span = [](Nanos t, Nanos from) { return t >= from && t <= from + seconds{25}; };
  const auto original =
      std::count_if(heard.begin(), heard.end(), [&](Nanos t) { return in_span(t, seconds{10}); });
  ASSERT_GT(original, 1000) << "too few pings in the span to compare";

  const auto files = dir.files();
  ASSERT_EQ(files.count(".flac"), 1U);
  std::string sentence;
  auto file = platform::linux_dev::SoundFileSource::open(files.at(".flac"), nullptr, sentence);
  ASSERT_TRUE(file) << sentence;
  std::vector<Nanos> again;
  platform::AudioLineFeed replay(
      std::move(file), [&again](const platform::LineChange& c) { again.push_back(c.when); });
  replay.wait_for_end();
  // The file starts a second before the span.
  const auto replayed =
      std::count_if(again.begin(), again.end(), [&](Nanos t) { return in_span(t, seconds{1}); });
  EXPECT_NEAR(static_cast<double>(replayed), static_cast<double>(original),
              0.01 * static_cast<double>(original))
      << "live " << original << ", replayed " << replayed;
}

}  // namespace
}  // namespace vela::app
