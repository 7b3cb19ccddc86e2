// Naming, writing and trimming the recordings.
#include "app/recording_files.hpp"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "app/options.hpp"

namespace vela::app {

namespace fs = std::filesystem;

namespace {

// "2026-12-13T004207Z": 18 characters, digits where the format has them.
bool is_recording_name(std::string_view name) {
  // Only the first 18 characters are checked, so a suffix such as "-b", "-2" or ".flac" after the
  // time still passes. Each 'd' in kShape asks for a digit and every other character must match
  // exactly, so "2026-12-13T004207Z.flac" passes with 'T' at index 10 and 'Z' at 17.
  constexpr std::string_view kShape = "dddd-dd-ddTddddddZ";
  if (name.size() < kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    // The cast to unsigned char keeps bytes above 127, such as UTF-8 letters, out of isdigit's
    // undefined negative range.
    const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
    if (kShape[i] == 'd' ? !digit : name[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

// Closes the libsndfile handle when the writer goes away without close(); close() sets file to
// null so the file is not closed twice.
struct SoundFileHandle {
  SNDFILE* file = nullptr;
  ~SoundFileHandle() {
    if (file != nullptr) sf_close(file);
  }
};

bool prepare_recordings_folder(const std::string& folder, std::string& sentence) {
  std::error_code error;
  fs::create_directories(folder, error);
  // Both must hold: the folder exists or was created, and the process may create and open files in
  // it. An existing folder leaves no error from create_directories.
  if (!error && ::access(folder.c_str(), W_OK | X_OK) == 0) return true;
  // The reason comes from the filesystem when creation failed; otherwise it comes from errno as
  // set by access.
  const std::string why = error ? error.message() : std::strerror(errno);
  sentence =
      "dossier des enregistrements " + folder + " inutilisable (" + why +
      ") : donnez un dossier où vous pouvez écrire (recordings_dir = DOSSIER), ou record = off";
  return false;
}

std::string recording_name(std::time_t utc) {
  std::tm t{};
  // Converts to UTC whatever the local time zone is; gmtime_r writes into t rather than into a
  // shared buffer.
  gmtime_r(&utc, &t);
  char text[32];
  // Produces exactly the 18 characters that is_recording_name expects, so recording_of recognises
  // every name made here.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H%M%SZ", &t);
  return text;
}

std::string iso_utc_ms(std::time_t utc, int milliseconds) {
  std::tm t{};
  gmtime_r(&utc, &t);
  char text[40];
  // strftime returns the length written (19 for "2026-12-13T00:42:07"), and ".123Z" is appended at
  // that point. The milliseconds are expected to be in 0 to 999 to fill the three digits.
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &t);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", milliseconds);
  return text;
}

std::string recording_of(const std::string& file_name) {
  if (!is_recording_name(file_name)) return {};
  // Cuts at the first '.', so "NAME.part.wav", "NAME.txt" and "NAME.flac" all map to NAME; a name
  // with no '.' is kept whole.
  std::string name = file_name.substr(0, file_name.find('.'));
  // A picture after the first: NAME-2.png, NAME-3.png...
  const size_t dash = name.rfind('-');
  // With dash >= 18, only a dash after the timestamp counts, never the date's own. Only an
  // all-digit suffix is dropped, so "…Z-b-2" becomes "…Z-b" while "…Z-b" stays its own recording.
  if (dash != std::string::npos && dash + 1 < name.size() && dash >= 18 &&
      std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dash + 1), name.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
    name.resize(dash);
  }
  return name;
}

std::string free_recording_name(const std::string& folder, const std::string& name) {
  std::error_code error;
  std::vector<std::string> taken;
  // When the folder cannot be read, the error_code form yields no entries, so every name counts as
  // free.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    // A picture, a capture or a .part.wav blocks the name as much as a sound file does; files that
    // are not recordings add an empty entry.
    taken.push_back(recording_of(entry.path().filename().string()));
  }
  const auto is_taken = [&taken](const std::string& n) {
    return std::find(taken.begin(), taken.end(), n) != taken.end();
  };
  if (!is_taken(name)) return name;
  // Tries the 25 suffixes -b through -z in order before falling back to -zz.
  for (char c = 'b'; c <= 'z'; ++c) {
    std::string other = name + '-' + c;
    if (!is_taken(other)) return other;
  }
  return name + "-zz";
}

SoundWriter::SoundWriter(std::unique_ptr<SoundFileHandle> file, std::string path, uint32_t rate)
    : file_(std::move(file)), path_(std::move(path)), rate_(rate) {}

SoundWriter::~SoundWriter() = default;

std::unique_ptr<SoundWriter> SoundWriter::open(const std::string& path, uint32_t rate,
                                               RecordingFormat format, const RecordingFacts& facts,
                                               std::string& error) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format =
      (format == RecordingFormat::flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  auto out = std::make_unique<SoundFileHandle>();
  // On failure there is no handle, so sf_strerror(nullptr) reports the error of this open.
  out->file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (out->file == nullptr) {
    error = "enregistrement " + path + " impossible à écrire (" + sf_strerror(nullptr) +
            ") : vérifiez le dossier (recordings_dir) et la place sur le disque";
    return nullptr;
  }
  // The metadata goes before the sound (FLAC's comments precede its frames).
  const std::string comment = "source=" + facts.source + " rate=" + std::to_string(rate) +
                              " period=" + facts.period + " cause=" + facts.cause +
                              " start=" + facts.start_utc;
  sf_set_string(out->file, SF_STR_TITLE, fs::path(path).stem().c_str());
  sf_set_string(out->file, SF_STR_SOFTWARE, kVersion);
  sf_set_string(out->file, SF_STR_DATE, facts.start_utc.c_str());
  sf_set_string(out->file, SF_STR_COMMENT, comment.c_str());
  // With clipping, samples beyond ±1.0 are clipped when converted to 16-bit. With auto header
  // update, the header is rewritten after every write call, which is why write() goes a second at
  // a time.
  sf_command(out->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  sf_command(out->file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  return std::unique_ptr<SoundWriter>(new SoundWriter(std::move(out), path, rate));
}

bool SoundWriter::write(std::span<const float> samples, std::string& error) {
  // Writes chunks of rate_ samples, one second each. With rate 8000 and 20000 samples, the chunks
  // are 8000, 8000, then 4000.
  for (size_t at = 0; at < samples.size(); at += rate_) {
    const size_t n = std::min<size_t>(rate_, samples.size() - at);
    if (sf_write_float(file_->file, samples.data() + at, static_cast<sf_count_t>(n)) !=
        static_cast<sf_count_t>(n)) {
      error = "enregistrement " + path_ + " : l'écriture a échoué (" + sf_strerror(file_->file) +
              ") : vérifiez la place sur le disque";
      return false;
    }
  }
  return true;
}

bool SoundWriter::close(std::string& error) {
  // The pointer is nulled whatever sf_close returned, so the handle's destructor does not close
  // the file again.
  const int closed = sf_close(file_->file);
  file_->file = nullptr;
  if (closed != 0) {
    error = "enregistrement " + path_ + " : la fin du fichier n'a pas pu être écrite";
    return false;
  }
  return true;
}

bool write_recording_sound(const std::string& path, std::span<const float> samples, uint32_t rate,
                           RecordingFormat format, const RecordingFacts& facts,
                           std::string& error) {
  auto out = SoundWriter::open(path, rate, format, facts, error);
  // Each step runs only if the one before succeeded, so error holds the first failure's sentence.
  // After a failed write, the handle's destructor still closes the file when out goes away.
  return out && out->write(samples, error) && out->close(error);
}

std::string capture_text(const RecordingFacts& facts, const std::string& sound_file,
                         const std::vector<int64_t>& change_us, bool changes_lost) {
  std::string text = "# vela capture 1\n";
  text += "# source " + facts.source + "\n";
  text += "# cause " + facts.cause + "\n";
  text += "# period " + facts.period + "\n";
  text += "# start_utc " + facts.start_utc + "\n";
  text += "# sound " + (sound_file.empty() ? std::string("-") : sound_file) + "\n";
  char line[64];
  // Negates the pre-roll: 2.5 s gives "-2.500". The line is added only when there is a sound file.
  std::snprintf(line, sizeof line, "# sound_start_s %.3f\n", -facts.pre_roll_s);
  if (!sound_file.empty()) text += line;
  text += "# changes " + std::to_string(change_us.size()) + "\n";
  if (changes_lost) text += "# changes_lost yes\n";
  text += "# t_us\n";
  for (int64_t us : change_us) text += std::to_string(us) + "\n";
  return text;
}

std::vector<std::string> trim_recordings(const std::string& folder, uint64_t max_bytes,
                                         const std::string& keep) {
  // Each recording's files and their total size, oldest name first.
  std::map<std::string, std::pair<uint64_t, std::vector<fs::path>>> recordings;
  std::error_code error;
  uint64_t total = 0;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = recording_of(entry.path().filename().string());
    if (name.empty() || !entry.is_regular_file(error)) continue;
    const uint64_t size = entry.file_size(error);
    // A file whose size cannot be read is counted in neither its recording nor the total.
    if (error) continue;
    auto& r = recordings[name];
    r.first += size;
    r.second.push_back(entry.path());
    total += size;
  }
  std::vector<std::string> removed;
  for (auto& [name, files] : recordings) {
    // Checked before each removal: with 1200 MB counted, a 1000 MB limit and a 300 MB oldest
    // recording, one removal leaves 900 MB and the loop stops.
    if (total <= max_bytes) break;
    // keep is passed over even when it is the oldest, so the total can stay above max_bytes.
    if (name == keep) continue;
    // Removes every file of the recording, including pictures, capture and partial sound.
    for (const fs::path& file : files.second) fs::remove(file, error);
    total -= files.first;
    removed.push_back(name);
  }
  return removed;
}

}  // namespace vela::app
