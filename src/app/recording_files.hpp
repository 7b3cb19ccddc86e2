// The files of a saved recording: its name, its sound (FLAC or WAV, 16-bit, written a second at
// a time with a header valid as it goes), the text file of its capture, and the limit on the
// folder's size.
//
// A recording is named by the UTC time its span started (the arming of capture), as
// 2026-12-13T004207Z, with -b, -c... when that second is taken already. Beside the sound
// (.flac or .wav) are the capture (.txt), for a freeze the pictures of its pings (.png,
// -2.png...), and while a span is streamed its sound so far (.part.wav). All the files of one
// recording share its name up to the first '.'.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vela::app {

enum class RecordMode { freezes, periods, off };
enum class RecordingFormat { flac, wav };

struct RecordingSettings {
  RecordMode mode = RecordMode::freezes;
  std::string folder;  // empty: the data folder's recordings/
  int max_mb = 1000;   // the folder's total, oldest recordings removed first
  RecordingFormat format = RecordingFormat::flac;
};

// What a recording's sound file says about itself, in its metadata.
struct RecordingFacts {
  std::string source;     // "sim", "wav:FILE", "alsa:DEVICE", "serial"
  std::string cause;      // "freeze" or "period"
  std::string period;     // "30 s", "5 min"... or "aucune"
  std::string start_utc;  // ISO 8601, milliseconds: 2026-12-13T00:42:07.123Z
  double pre_roll_s = 0;  // sound kept before the span's start
};

// Creates `folder` when missing and checks that files can be written in it; false with a French
// sentence (which folder, why, what to do) otherwise.
bool prepare_recordings_folder(const std::string& folder, std::string& sentence);

// "2026-12-13T004207Z" for the UTC time `utc`.
std::string recording_name(std::time_t utc);
// "2026-12-13T00:42:07.123Z".
std::string iso_utc_ms(std::time_t utc, int milliseconds);
// The name not taken yet in `folder`: `name`, else name-b, name-c... (nothing with that name
// up to its first '.' exists).
std::string free_recording_name(const std::string& folder, const std::string& name);
// The recording a file belongs to (its name up to the first '.', without a picture's -N), or
// empty for a file that is not a recording's.
std::string recording_of(const std::string& file_name);

struct SoundFileHandle;

// A sound file being written: mono 16-bit, the metadata first, then the sound a second at a
// time with the header brought up to date after each, so that a write cut short (the process
// killed) leaves a readable file with all but its last second.
class SoundWriter {
 public:
  // Null with a French sentence naming the file when it cannot be created.
  static std::unique_ptr<SoundWriter> open(const std::string& path, uint32_t rate,
                                           RecordingFormat format, const RecordingFacts& facts,
                                           std::string& error);
  ~SoundWriter();
  SoundWriter(const SoundWriter&) = delete;
  SoundWriter& operator=(const SoundWriter&) = delete;
  // Appends `samples` (full scale +-1.0); false with the sentence when the disk refuses.
  bool write(std::span<const float> samples, std::string& error);
  // Finishes the file; false with the sentence when its end could not be written.
  bool close(std::string& error);

 private:
  SoundWriter(std::unique_ptr<SoundFileHandle> file, std::string path, uint32_t rate);
  std::unique_ptr<SoundFileHandle> file_;
  std::string path_;
  uint32_t rate_;
};

// A whole sound file written with SoundWriter. False with a French sentence naming the file.
bool write_recording_sound(const std::string& path, std::span<const float> samples, uint32_t rate,
                           RecordingFormat format, const RecordingFacts& facts, std::string& error);

// The capture's text file, for every receive source: header lines "# key value" (first
// "# vela capture 1", then source, cause, period, start_utc, sound (the file or "-"),
// sound_start_s (its first sample's time from the span's start, negative: the pre-roll),
// changes (how many lines follow), "changes_lost yes" when the changes kept in memory no longer
// reached back to the start), a line "# t_us", then one line a change of the receive line: its
// time in whole microseconds from the span's start (the arming of capture).
std::string capture_text(const RecordingFacts& facts, const std::string& sound_file,
                         const std::vector<int64_t>& change_us, bool changes_lost);

// Removes the oldest recordings (by name, i.e. by time) of `folder` until its recordings take at
// most `max_bytes`; never `keep`. Files that are not recordings are left alone. Returns the
// recordings removed.
std::vector<std::string> trim_recordings(const std::string& folder, uint64_t max_bytes,
                                         const std::string& keep);

}  // namespace vela::app
