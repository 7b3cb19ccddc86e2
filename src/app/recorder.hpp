// The thread that saves what was received: woken by every freeze of the capture, it writes the
// sound of the frozen span (from a second before its start), the capture's change times and,
// for the operator's freezes, the pictures of the pings, then keeps the folder under its size
// limit. Nothing runs between freezes.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "app/recording_files.hpp"
#include "platform/clock.hpp"
#include "station/station.hpp"

namespace vela::app {

// The sound kept before the span's start, so that a ping at the very start of a period is
// whole.
inline constexpr std::chrono::seconds kPreRoll{1};

class Recorder {
 public:
  // `folder` is where the recordings go (created when the first is saved); `source` names the
  // receive source for the metadata. The station's dev.sound is null for the DSR line: then
  // only the capture's text file is written.
  Recorder(Station& station, platform::Clock& clock, RecordingSettings settings, std::string folder,
           std::string source);
  // Saves a freeze still pending, then stops; call before the station goes away.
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
  bool wanted(Gel::Cause cause) const;
  // The main file's: the sound's, or the capture's text without sound.
  std::string extension() const;
  // The name of the span that started at `debut`, fixed the first time it is asked for.
  std::string name_of_span(platform::Nanos debut);

  Station& station_;
  RecordingSettings settings_;
  std::string folder_;
  std::string source_;
  // UTC = this + monotonic, measured once so that a span's name never changes.
  std::chrono::nanoseconds utc_offset_;
  mutable std::mutex mutex_;
  platform::Nanos span_{-1};  // under mutex_: the span named last, and its name
  std::string span_name_;
  uint32_t saved_ = 0;  // under mutex_
  std::string error_;   // under mutex_: the first failure
  bool stop_ = false;   // under station_.gel_verrou
  uint32_t seen_ = 0;   // the last freeze looked at (recorder thread)
  std::thread thread_;
};

}  // namespace vela::app
