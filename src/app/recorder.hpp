// The thread that saves what was received: woken by every freeze of the capture, it writes the
// sound of the frozen span (from a second before its start), the capture's change times and,
// for the operator's freezes, the pictures of the pings, then keeps the folder under its size
// limit. With record = freezes nothing runs between freezes. With record = periods every span is
// to be saved, so its sound is also streamed while it is received, twice a second, to
// NAME.part.wav: a run killed during a reception keeps all of it but its last second. The
// freeze's recording replaces that file; a span never frozen (the station quit) keeps it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/recording_files.hpp"
#include "platform/clock.hpp"
#include "station/station.hpp"

namespace vela::app {

// The sound kept before the span's start, so that a ping at the very start of a period is
// whole.
inline constexpr std::chrono::seconds kPreRoll{1};
// How often a span being received is streamed, and how far behind the clock it stays so that
// the sound card's blocks in flight are never skipped.
inline constexpr std::chrono::milliseconds kStreamStep{500};
inline constexpr std::chrono::milliseconds kStreamLag{300};
class Recorder {
 public:
  // `folder` is where the recordings go (created when the first is saved); `source` names the
  // receive source for the metadata. The station's dev.sound is null for the DSR line: then
  // only the capture's text file is written.
  Recorder(Station& station, platform::Clock& clock, RecordingSettings settings, std::string folder,
           std::string source);
  // Saves a freeze still pending, finishes a stream, then stops the thread (once; later calls
  // do nothing). Call before the station goes away.
  void stop();
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The file name of the recording of the span that started at `debut` (the arming of capture)
  // when that span is sure to be saved once it ends, else empty: every span with
  // record = periods; with record = freezes, a span already frozen by the operator.
  std::string recording_for(platform::Nanos debut);
  // Recordings saved so far.
  uint32_t saved() const;
  // A sentence for after the run when a recording could not be written; empty otherwise.
  std::string status() const;

 private:
  void run();
  void save(const Gel& gel);
  // One step of the stream of the span being received; `closing`: the last, the file finished.
  void stream(bool closing);
  void fail(const std::string& sentence);
  RecordingFacts facts_of(platform::Nanos debut, const std::string& cause, char periode) const;
  bool wanted(Gel::Cause cause) const;
  // The main file's: the sound's, or the capture's text without sound.
  std::string extension() const;
  uint64_t max_bytes() const;
  // The name of the span that started at `debut`, fixed the first time it is asked for.
  std::string name_of_span(platform::Nanos debut);

  // The span being streamed (recorder thread only).
  struct Stream {
    platform::Nanos span{0};
    platform::Nanos next{0};               // where the next step starts
    std::optional<platform::Nanos> first;  // the time of its first sample, once written
    std::string path;
    std::unique_ptr<SoundWriter> writer;  // null once it failed
  };

  Station& station_;
  platform::Clock& clock_;
  RecordingSettings settings_;
  std::string folder_;
  std::string source_;
  // UTC = this + monotonic, measured once so that a span's name never changes.
  std::chrono::nanoseconds utc_offset_;
  mutable std::mutex mutex_;
  // Under mutex_: the names of the last spans, by their start; a few are kept, so that a span
  // saved late keeps the name its pings were logged with.
  std::map<platform::Nanos, std::string> names_;
  uint32_t saved_ = 0;                 // under mutex_
  std::string error_;                  // under mutex_: the first failure
  bool stop_ = false;                  // under station_.gel_verrou
  std::atomic<bool> stopping_{false};  // the same, for the long steps of a save
  uint32_t seen_ = 0;                  // the last freeze looked at (recorder thread)
  std::optional<Stream> stream_;
  std::thread thread_;
};

}  // namespace vela::app
