// Saving the frozen spans.
#include "app/recorder.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/sound_analysis.hpp"

namespace vela::app {

namespace fs = std::filesystem;

namespace {

// Any other character, including the 0 that stream() passes for a span still being received, reads
// as "aucune".
std::string period_text(char choice) {
  switch (choice) {
    case '1':
      return "1 min";
    case '2':
      return "2 min";
    case '3':
      return "2,5 min";
    case '4':
      return "5 min";
    case '5':
      return "30 s";
    case '6':
      return "10 s";
    default:
      return "aucune";
  }
}

// The change times of the span [debut, fin], in microseconds from debut, from the ring the
// capture handler writes; `lost` when the ring no longer reaches back to debut.
std::vector<int64_t> span_changes(const TempsDesChangements& temps, platform::Nanos debut,
                                  platform::Nanos fin, bool& lost) {
  // Walks the ring from the newest time back to the oldest still held, skipping times after fin
  // and stopping at the first one before debut; the acquire load of ecrits makes the relaxed loads
  // of the slots below it see their times.
  constexpr uint64_t kSize = TempsDesChangements::kTaille;
  const uint64_t written = temps.ecrits.load(std::memory_order_acquire);
  const uint64_t oldest = written > kSize ? written - kSize : 0;
  std::vector<int64_t> us;
  lost = false;
  uint64_t i = written;
  for (; i > oldest; --i) {
    const int64_t t = temps.ns[(i - 1) % kSize].load(std::memory_order_relaxed);
    if (t > fin.count()) continue;
    if (t < debut.count()) break;
    // Nanoseconds become microseconds from debut: a change 2 500 000 ns after debut is stored as
    // 2500.
    us.push_back((t - debut.count()) / 1000);
  }
  // The loop ended at oldest without finding a time before debut, and the ring has already
  // wrapped, so older changes of the span were overwritten; a break leaves i above oldest and lost
  // false.
  lost = i == oldest && oldest > 0;
  // Collected newest first, returned in time order.
  std::reverse(us.begin(), us.end());
  return us;
}

// Two copies of one span's sound start within this of each other when both are whole.
constexpr std::chrono::milliseconds kSlack{20};

}  // namespace

// seen_ is taken from the current freeze before the thread starts, so freezes made before
// construction are never saved; the thread is started last, once every member is set.
Recorder::Recorder(Station& station, platform::Clock& clock, RecordingSettings settings,
                   std::string folder, std::string source)
    : station_(station),
      clock_(clock),
      settings_(std::move(settings)),
      folder_(std::move(folder)),
      source_(std::move(source)),
      utc_offset_(std::chrono::system_clock::now().time_since_epoch() - clock.now()) {
  {
    std::lock_guard hold(station_.gel_verrou);
    seen_ = station_.dernier_gel.numero;
  }
  thread_ = std::thread([this] { run(); });
}

// The joinable check makes every call after the first do nothing. stopping_ is set first and
// outside the lock, so a save already running can skip or cut short its pictures; stop_ is set
// under gel_verrou so the wait predicate in run() cannot miss it.
void Recorder::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  {
    std::lock_guard hold(station_.gel_verrou);
    stop_ = true;
  }
  station_.gel_signal.notify_all();
  thread_.join();
}

Recorder::~Recorder() {
  stop();
}

// periods saves every freeze; freezes saves only the operator's, whose cause is touche.
bool Recorder::wanted(Gel::Cause cause) const {
  return settings_.mode == RecordMode::periods ||
         (settings_.mode == RecordMode::freezes && cause == Gel::Cause::touche);
}

// A span's name is chosen once and kept. The map is ordered by start, so begin() is the oldest
// span; when that is the span just added, the next one is erased instead, so the name just made
// survives. At most kNamesKept names stay.
std::string Recorder::name_of_span(platform::Nanos debut) {
  constexpr size_t kNamesKept = 8;
  std::lock_guard hold(mutex_);
  auto it = names_.find(debut);
  if (it == names_.end()) {
    const auto utc = std::chrono::duration_cast<std::chrono::seconds>(debut + utc_offset_);
    it = names_
             .emplace(debut, free_recording_name(
                                 folder_, recording_name(static_cast<std::time_t>(utc.count()))))
             .first;
    // The oldest other name goes (a span asked for late may be the oldest itself).
    if (names_.size() > kNamesKept) {
      names_.erase(names_.begin() == it ? std::next(it) : names_.begin());
    }
  }
  return it->second;
}

// With record = freezes the name is given only if the latest freeze is an operator freeze of this
// very span; numero 0 means nothing has been frozen yet.
std::string Recorder::recording_for(platform::Nanos debut) {
  if (settings_.mode == RecordMode::off) return {};
  if (settings_.mode == RecordMode::freezes) {
    std::lock_guard hold(station_.gel_verrou);
    const Gel& gel = station_.dernier_gel;
    if (gel.numero == 0 || gel.debut != debut || gel.cause != Gel::Cause::touche) return {};
  }
  return name_of_span(debut) + extension();
}

std::string Recorder::extension() const {
  if (station_.dev.sound == nullptr) return ".txt";
  return settings_.format == RecordingFormat::flac ? ".flac" : ".wav";
}

// Widening before the products keeps, for example, 5000 MB = 5 242 880 000 bytes from overflowing
// 32 bits.
uint64_t Recorder::max_bytes() const {
  return uint64_t(settings_.max_mb) * 1024 * 1024;
}

uint32_t Recorder::saved() const {
  std::lock_guard hold(mutex_);
  return saved_;
}

std::string Recorder::status() const {
  std::lock_guard hold(mutex_);
  return error_;
}

// Only the first failure is kept for status().
void Recorder::fail(const std::string& sentence) {
  std::lock_guard hold(mutex_);
  if (error_.empty()) error_ = sentence;
}

RecordingFacts Recorder::facts_of(platform::Nanos debut, const std::string& cause,
                                  char periode) const {
  // The span's start as UTC milliseconds, split into whole seconds and the remaining milliseconds
  // for the ISO text.
  const auto start_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(debut + utc_offset_).count();
  RecordingFacts facts;
  facts.source = source_;
  facts.cause = cause;
  facts.period = period_text(periode);
  facts.start_utc =
      iso_utc_ms(static_cast<std::time_t>(start_ms / 1000), static_cast<int>(start_ms % 1000));
  facts.pre_roll_s = std::chrono::duration<double>(kPreRoll).count();
  return facts;
}

// gel_verrou is held only while waiting and reading the freeze. It is released around save() and
// stream(), which take capture_lock and write files.
void Recorder::run() {
  const bool streaming = settings_.mode == RecordMode::periods && station_.dev.sound != nullptr;
  std::unique_lock lock(station_.gel_verrou);
  const auto woken = [this] { return stop_ || station_.dernier_gel.numero != seen_; };
  for (;;) {
    // Without a stream nothing but a freeze or the stop wakes the thread.
    if (streaming) {
      station_.gel_signal.wait_for(lock, kStreamStep, woken);
    } else {
      station_.gel_signal.wait(lock, woken);
    }
    // A new freeze is handled before stop_ is looked at, so a freeze still pending when stop() is
    // called is saved before the loop ends.
    if (station_.dernier_gel.numero != seen_) {
      const Gel gel = station_.dernier_gel;
      seen_ = gel.numero;
      if (!wanted(gel.cause)) continue;
      lock.unlock();
      save(gel);
      lock.lock();
    } else if (stop_) {
      break;
    } else if (streaming) {
      lock.unlock();
      stream(false);
      lock.lock();
    }
  }
  // The last step finishes and closes the stream, if any.
  lock.unlock();
  stream(true);
}

// Armed state and span start are read together under capture_lock so they describe the same span.
void Recorder::stream(bool closing) {
  platform::Nanos span{0};
  bool armed = false;
  {
    std::lock_guard hold(station_.capture_lock);
    armed = station_.capture_armed;
    span = station_.arme_depuis;
  }
  // A span cleared without a freeze keeps what was streamed of it.
  if (stream_ && armed && stream_->span != span) {
    std::string error;
    if (stream_->writer && !stream_->writer->close(error)) fail(error);
    stream_.reset();
  }
  // A new stream starts kPreRoll before the arming: armed at 10 s, it first copies from 9 s.
  if (armed && !stream_ && !closing) {
    Stream s;
    s.span = span;
    s.next = span - kPreRoll;
    s.path = folder_ + "/" + name_of_span(span) + ".part.wav";
    std::error_code made;
    fs::create_directories(folder_, made);
    std::string error;
    s.writer = SoundWriter::open(s.path, station_.dev.sound->rate(), RecordingFormat::wav,
                                 facts_of(span, "reception", 0), error);
    if (!s.writer) fail(error);
    stream_ = std::move(s);
    trim_recordings(folder_, max_bytes(), name_of_span(span));
  }
  // Nothing more is done once opening or writing failed; the stream stays so that save() can still
  // replace or keep its file.
  if (!stream_ || !stream_->writer) return;
  if (armed && stream_->span == span) {
    // Armed at 10 s with the clock at 10.8 s, this step copies 9 s to 10.5 s and the next starts
    // at 10.5 s.
    const platform::Nanos until = clock_.now() - kStreamLag;
    if (until > stream_->next) {
      std::vector<float> samples;
      const platform::Nanos first = station_.dev.sound->copy(stream_->next, until, samples);
      // The time of the first sample actually copied, which save() compares with its own.
      if (!stream_->first && !samples.empty()) stream_->first = first;
      stream_->next = until;
      std::string error;
      if (!stream_->writer->write(samples, error)) {
        fail(error);
        stream_->writer.reset();
      }
    }
  }
  if (closing) {
    std::string error;
    if (!stream_->writer->close(error)) fail(error);
    stream_.reset();
  }
}

// The sound is copied from kPreRoll before the span's start to its end, as far as the sound held
// in memory still reaches.
void Recorder::save(const Gel& gel) {
  std::error_code made;
  fs::create_directories(folder_, made);
  const std::string name = name_of_span(gel.debut);
  RecordingFacts facts =
      facts_of(gel.debut, gel.cause == Gel::Cause::touche ? "freeze" : "period", gel.periode);
  std::string error;
  std::string sound_file;
  platform::Nanos first_sample{INT64_MAX};  // of the recording's sound
  if (station_.dev.sound != nullptr) {
    std::vector<float> samples;
    const platform::Nanos first = station_.dev.sound->copy(gel.debut - kPreRoll, gel.fin, samples);
    // The true pre-roll: if the oldest sample held is 0.6 s before debut, it records 0.6 rather
    // than 1.
    facts.pre_roll_s = std::chrono::duration<double>(gel.debut - first).count();
    first_sample = first;
    sound_file = name + extension();
    const std::string path = folder_ + "/" + sound_file;
    if (!write_recording_sound(path, samples, station_.dev.sound->rate(), settings_.format, facts,
                               error)) {
      sound_file.clear();
    } else if (gel.cause == Gel::Cause::touche && !stopping_) {
      // The pings' pictures, read from the file just written as --analyse --plot would; left
      // out once the station is stopping, so that quitting never waits for them.
      std::string sentence;
      std::vector<std::string> pictures;
      // Pictures are made only for an operator freeze whose sound file was written, and
      // read_bursts is told to give up once stopping_ is set.
      if (auto analysis = analyse_sound_file(path, sentence)) {
        read_bursts(*analysis, platform::linux_dev::ChannelUse::kMix, sentence,
                    folder_ + "/" + name + ".png", pictures, [this] { return !stopping_; });
      }
    }
  }
  bool lost = false;
  // The change times are written with or without sound, so the DSR line gets its text file too.
  const std::vector<int64_t> changes = span_changes(station_.changements, gel.debut, gel.fin, lost);
  {
    std::ofstream text(folder_ + "/" + name + ".txt");
    text << capture_text(facts, sound_file, changes, lost);
    // An earlier sound-file error is kept in preference to this one.
    if (!text.flush() && error.empty()) {
      error = "enregistrement " + folder_ + "/" + name +
              ".txt impossible à écrire : vérifiez le "
              "dossier (recordings_dir) et la place sur le disque";
    }
  }
  // The stream of this span gives way to the recording once that is written, unless the span
  // outlasted the sound kept in memory: then the stream alone has its beginning.
  if (stream_ && stream_->span == gel.debut) {
    std::string closing;
    if (stream_->writer) stream_->writer->close(closing);
    // The recording counts as whole when the stream wrote nothing, or when its first sample is at
    // most kSlack after the stream's: 9.010 s against 9.000 s removes the .part.wav, but a
    // recording starting 30 s later keeps it.
    const bool whole = !stream_->first || first_sample <= *stream_->first + kSlack;
    if (!sound_file.empty() && whole) fs::remove(stream_->path, made);
    stream_.reset();
  }
  // The folder is trimmed to its size limit, with this recording's name passed along.
  trim_recordings(folder_, max_bytes(), name);
  // A failed save is reported and not counted in saved().
  if (!error.empty()) return fail(error);
  std::lock_guard hold(mutex_);
  ++saved_;
}

}  // namespace vela::app
