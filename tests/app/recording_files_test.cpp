// The files of a recording: names, the sound and its metadata read back, a write killed half
// way still readable, the capture's text, and the folder kept under its size limit.
#include "app/recording_files.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vela::app {
namespace {

namespace fs = std::filesystem;

// Each instance gets its own folder under the system temp directory, named by process id and a
// per-process counter, so successive cases never share files; it is created here and removed with
// all its contents at destruction.
struct TempFolder {
  TempFolder()
      : path(fs::temp_directory_path() /
             ("vela-rec-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))) {
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  // Fills the file with `bytes` copies of 'x', so its size on disk is exactly that count, which
  // the trimming cases add up against the limit.
  void file(const std::string& name, size_t bytes) const {
    std::ofstream(path / name) << std::string(bytes, 'x');
  }
  fs::path path;
  static inline int counter = 0;
};

// A 1000 Hz sine at half scale, rate * seconds samples long: 16000 Hz for 2.5 s gives 40000
// samples. Half scale leaves the 16-bit conversion no clipping, so rounding is the only error.
std::vector<float> tone(uint32_t rate, double seconds) {
  std::vector<float> s(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / rate));
  }
  return s;
}

// The whole sound of a file and its rate; frames -1 when libsndfile cannot open it.
struct ReadBack {
  // Stays -1 when the file cannot be opened, which tells a refused file apart from one that opened
  // but held no sound (0).
  sf_count_t frames = -1;
  int rate = 0;
  std::vector<float> samples;
  std::string comment, software, date;
};

// Reads blocks of 4096 until a read returns nothing, and counts the frames from what was actually
// decoded rather than from the header. For the killed writes below, that is the sound a reader
// really gets.
ReadBack read_back(const fs::path& path) {
  ReadBack r;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) return r;
  r.rate = info.samplerate;
  // libsndfile gives null for a string the file lacks; that becomes "" so the find checks simply
  // fail.
  const auto text = [f](int which) {
    const char* s = sf_get_string(f, which);
    return std::string(s != nullptr ? s : "");
  };
  r.comment = text(SF_STR_COMMENT);
  r.software = text(SF_STR_SOFTWARE);
  r.date = text(SF_STR_DATE);
  std::vector<float> block(4096);
  sf_count_t n = 0;
  while ((n = sf_read_float(f, block.data(), static_cast<sf_count_t>(block.size()))) > 0) {
    r.samples.insert(r.samples.end(), block.begin(), block.begin() + n);
  }
  r.frames = static_cast<sf_count_t>(r.samples.size());
  sf_close(f);
  return r;
}

// A nested missing folder is made whole. A refusal must name both the path and the setting key
// "recordings_dir", so the operator knows what to change.
TEST(RecordingFiles, TheFolderIsMadeOrRefusedWithASentence) {
  TempFolder dir;
  std::string sentence;
  const fs::path made = dir.path / "a" / "b";
  EXPECT_TRUE(prepare_recordings_folder(made, sentence)) << sentence;
  EXPECT_TRUE(fs::is_directory(made));
  dir.file("plain", 1);
  // Nothing can be created under /proc, and "plain" is an ordinary file, so no directory can exist
  // below it.
  for (const fs::path& bad : {fs::path("/proc/vela/recordings"), dir.path / "plain" / "rec"}) {
    sentence.clear();
    EXPECT_FALSE(prepare_recordings_folder(bad, sentence)) << bad;
    EXPECT_NE(sentence.find(bad.string()), std::string::npos) << sentence;
    EXPECT_NE(sentence.find("recordings_dir"), std::string::npos) << sentence;
  }
}

TEST(RecordingFiles, NamesFollowTheUtcTimeOfTheSpan) {
  EXPECT_EQ(recording_name(0), "1970-01-01T000000Z");
  EXPECT_EQ(recording_name(1'797'122'527), "2026-12-13T004207Z");
  // Seconds and milliseconds are passed apart; the milliseconds print padded to three digits, so 5
  // becomes ".005".
  EXPECT_EQ(iso_utc_ms(1'797'122'527, 5), "2026-12-13T00:42:07.005Z");
}

// A file belongs to the recording named by its full timestamp plus any "-letter" suffix. A
// trailing "-number" is a picture index and is dropped. A name with a shortened timestamp, or text
// before the timestamp, belongs to no recording (""), which keeps the operator's own files out of
// trimming.
TEST(RecordingFiles, EveryFileOfARecordingIsKnownByItsName) {
  const std::pair<const char*, const char*> cases[] = {
      {"2026-12-13T004207Z.flac", "2026-12-13T004207Z"},
      {"2026-12-13T004207Z.txt", "2026-12-13T004207Z"},
      {"2026-12-13T004207Z.png", "2026-12-13T004207Z"},
      {"2026-12-13T004207Z-12.png", "2026-12-13T004207Z"},
      {"2026-12-13T004207Z-b.wav", "2026-12-13T004207Z-b"},
      {"2026-12-13T004207Z-b-3.png", "2026-12-13T004207Z-b"},
      {"pings.log", ""},
      {"2026-12-13T0042Z.flac", ""},
      {"notes-2026-12-13T004207Z.txt", ""},
  };
  for (const auto& [file, name] : cases) EXPECT_EQ(recording_of(file), name) << file;
}

// The plain name is returned while no file of it exists. Any file of a recording, even a single
// text or a numbered picture, takes its name, and the next letter is tried, starting from "b".
TEST(RecordingFiles, ASecondTakenAlreadyGivesTheNextLetter) {
  TempFolder dir;
  EXPECT_EQ(free_recording_name(dir.path, "2026-12-13T004207Z"), "2026-12-13T004207Z");
  dir.file("2026-12-13T004207Z.txt", 1);
  EXPECT_EQ(free_recording_name(dir.path, "2026-12-13T004207Z"), "2026-12-13T004207Z-b");
  dir.file("2026-12-13T004207Z-b-2.png", 1);
  EXPECT_EQ(free_recording_name(dir.path, "2026-12-13T004207Z"), "2026-12-13T004207Z-c");
  EXPECT_EQ(free_recording_name(dir.path, "2026-12-13T004208Z"), "2026-12-13T004208Z");
}

TEST(RecordingFiles, SoundAndMetadataReadBack) {
  const RecordingFacts facts{"wav:/tmp/in.wav", "freeze", "30 s", "2026-12-13T00:42:07.123Z", 1.0};
  for (RecordingFormat format : {RecordingFormat::flac, RecordingFormat::wav}) {
    TempFolder dir;
    const fs::path path = dir.path / (format == RecordingFormat::flac ? "r.flac" : "r.wav");
    const std::vector<float> sound = tone(16000, 2.5);
    std::string error;
    // Both formats must give back 2.5 s at 16 kHz, each sample within 1.5 steps of 16 bits, with
    // the facts stored as key=value pairs in the comment string and the start time as the date
    // string.
    ASSERT_TRUE(write_recording_sound(path, sound, 16000, format, facts, error)) << error;
    const ReadBack r = read_back(path);
    ASSERT_EQ(r.frames, static_cast<sf_count_t>(sound.size())) << path;
    EXPECT_EQ(r.rate, 16000);
    double worst = 0;
    for (size_t i = 0; i < sound.size(); ++i) {
      worst = std::max(worst, std::fabs(double{r.samples[i]} - sound[i]));
    }
    EXPECT_LT(worst, 1.5 / 32767) << path;  // 16-bit
    EXPECT_NE(r.comment.find("source=wav:/tmp/in.wav"), std::string::npos) << r.comment;
    EXPECT_NE(r.comment.find("cause=freeze"), std::string::npos) << r.comment;
    EXPECT_NE(r.comment.find("period=30 s"), std::string::npos) << r.comment;
    EXPECT_NE(r.comment.find("rate=16000"), std::string::npos) << r.comment;
    // rfind from position 0 returns 0 only for a prefix, and libsndfile appends its own name to
    // the software string.
    EXPECT_EQ(r.software.rfind("VELA 3.0", 0), 0U) << r.software;  // libsndfile adds its own
    EXPECT_EQ(r.date, "2026-12-13T00:42:07.123Z");
  }
}

TEST(RecordingFiles, AFolderThatCannotBeWrittenIsNamed) {
  std::string error;
  const std::vector<float> sound(100);
  EXPECT_FALSE(
      write_recording_sound("/proc/vela/r.flac", sound, 8000, RecordingFormat::flac, {}, error));
  EXPECT_NE(error.find("/proc/vela/r.flac"), std::string::npos) << error;
  EXPECT_NE(error.find("recordings_dir"), std::string::npos) << error;
}

TEST(RecordingFiles, AWriteKilledHalfWayLeavesAReadableFile) {
  // A child writes ten minutes of sound and is killed by SIGKILL once the file has grown past
  // a few seconds' worth: what it wrote reads back, whole seconds of the right sound, and at
  // most about a second of what reached the disk is not counted in the file.
  constexpr uint32_t kRate = 48000;
  for (RecordingFormat format : {RecordingFormat::wav, RecordingFormat::flac}) {
    SCOPED_TRACE(format == RecordingFormat::flac ? "flac" : "wav");
    TempFolder dir;
    const fs::path path = dir.path / (format == RecordingFormat::flac ? "k.flac" : "k.wav");
    // 600 s at 48 kHz is 28.8 million samples, far more than gets written before the kill.
    const std::vector<float> sound = tone(kRate, 600);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string error;
      write_recording_sound(path, sound, kRate, format, {}, error);
      _exit(0);
    }
    std::error_code ec;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{60};
    // file_size is -1 (the largest value) with ec set until the child has created the file.
    const auto written = [&] {
      const auto size = fs::file_size(path, ec);
      return ec ? 0 : size;
    };
    // 400000 bytes is about four seconds of 16-bit mono at 48 kHz (96000 bytes a second).
    while (written() < 400'000 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds{200});
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // If the child had already exited normally, the file would be complete and the test would
    // prove nothing about a cut-off write.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before the kill";
    const uint64_t bytes = fs::file_size(path);
    const ReadBack r = read_back(path);
    ASSERT_GT(r.frames, 0);
    ASSERT_LT(static_cast<size_t>(r.frames), sound.size());
    for (sf_count_t i = 0; i < r.frames; ++i) {
      ASSERT_NEAR(r.samples[i], sound[i], 1.5 / 32767) << i;
    }
    if (format == RecordingFormat::wav) {
      // 16-bit mono: two bytes a frame; a header of 44 to a few hundred bytes.
      EXPECT_GE(static_cast<uint64_t>(r.frames) * 2 + 2 * kRate + 1024, bytes);
    }
  }
}

TEST(RecordingFiles, CaptureTextHasItsHeaderThenOneChangeALine) {
  const RecordingFacts facts{"serial", "period", "1 min", "2026-12-13T00:42:07.123Z", 0};
  // Fixed header lines, then one change a line in microseconds. An empty sound name is written as
  // "-" and no sound start line follows.
  EXPECT_EQ(capture_text(facts, "", {0, 1500, 2600}, false),
            "# vela capture 1\n# source serial\n# cause period\n# period 1 min\n"
            "# start_utc 2026-12-13T00:42:07.123Z\n# sound -\n# changes 3\n# t_us\n0\n1500\n"
            "2600\n");
  const RecordingFacts sound{"sim", "freeze", "aucune", "2026-12-13T00:42:07.123Z", 1.0};
  // With a sound file, its start offset follows its name; true adds the "changes_lost" line.
  const std::string text = capture_text(sound, "a.flac", {}, true);
  EXPECT_NE(text.find("# sound a.flac\n# sound_start_s -1.000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("# changes_lost yes\n"), std::string::npos) << text;
}

// Whole recordings are removed, oldest name first, until the folder fits the limit. The one named
// `keep` is never removed, and files of no recording are neither removed nor counted. The names
// removed come back in order of removal.
TEST(RecordingFiles, TheOldestRecordingsGoFirstNeverTheCurrentOne) {
  struct Case {
    const char* what;
    uint64_t limit;
    const char* keep;
    std::vector<std::string> removed;
  };
  // Three recordings of 1000 bytes each (sound, text, pictures), and a file of the operator's.
  const Case cases[] = {
      {"under the limit", 3000, "2026-12-13T010000Z", {}},
      {"one over", 2999, "2026-12-13T010000Z", {"2026-12-13T000000Z"}},
      {"two over", 1000, "2026-12-13T010000Z", {"2026-12-13T000000Z", "2026-12-13T000000Z-b"}},
      {"the current one is the oldest",
       1000,
       "2026-12-13T000000Z",
       {"2026-12-13T000000Z-b", "2026-12-13T010000Z"}},
      {"nothing fits but the current one",
       0,
       "2026-12-13T000000Z-b",
       {"2026-12-13T000000Z", "2026-12-13T010000Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    dir.file("2026-12-13T000000Z.flac", 600);
    dir.file("2026-12-13T000000Z.txt", 100);
    dir.file("2026-12-13T000000Z.png", 200);
    dir.file("2026-12-13T000000Z-2.png", 100);
    dir.file("2026-12-13T000000Z-b.wav", 1000);
    dir.file("2026-12-13T010000Z.txt", 1000);
    dir.file("notes.txt", 5000);
    EXPECT_EQ(trim_recordings(dir.path, c.limit, c.keep), c.removed);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
      left.insert(recording_of(entry.path().filename()));
    }
    for (const std::string& gone : c.removed) EXPECT_EQ(left.count(gone), 0U) << gone;
    EXPECT_EQ(left.count(c.keep), 1U);
    // The set holds one name per recording left plus "" for notes.txt, hence four minus the
    // removed count.
    EXPECT_EQ(left.size(), 4U - c.removed.size());  // three recordings and "" for notes.txt
    EXPECT_TRUE(fs::exists(dir.path / "notes.txt"));
  }
}

}  // namespace
}  // namespace vela::app
