// Analysis of a sound file: the floor measured first, then the comparator and the burst
// summaries block by block, and the two reports (French text, tab-separated values).
#include "app/sound_analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/burst_reading.hpp"
#include "platform/common/audio_line_feed.hpp"
#include "platform/dsp/comparator.hpp"
#include "platform/station_exit.hpp"
#include "platform/types.hpp"

namespace vela::app {

using platform::BurstFinder;
using platform::Comparator;
using platform::Nanos;
using platform::ToneLevel;
using platform::linux_dev::ChannelUse;
using platform::linux_dev::SoundFileSource;

std::optional<SoundAnalysis> analyse_sound_file(const std::string& path, std::string& sentence,
                                                ChannelUse use) {
  auto source = SoundFileSource::open(path, nullptr, sentence, use);
  if (!source) return std::nullopt;
  SoundAnalysis a;
  a.path = path;
  a.rate = source->file_rate();
  a.channels = source->channels();
  a.channel = source->channel_text();
  // Length in seconds is frames over the file's own rate: 96000 frames at 48000 Hz gives 2.000 s.
  // The comparator below runs at source->rate() instead.
  a.seconds = static_cast<double>(source->frames()) / a.rate;

  Comparator comparator(source->rate());
  // The floor is measured from the file's opening seconds before any block is processed, so a ping
  // right at the start is judged against it. Failure means the source could not go back to its
  // start.
  if (!platform::measure_floor_ahead(*source, comparator)) {
    sentence = platform::linux_dev::sound_file_sentence(path, "retour au début impossible");
    return std::nullopt;
  }
  std::vector<float> block;
  Nanos first{0};

  BurstFinder finder;
  std::vector<Nanos> changes;
  std::vector<ToneLevel> levels;
  // Both vectors are cleared for each block, so memory stays bounded by the block, not by the
  // file. Each levels[i] belongs to changes[i].
  while (source->read(block, first)) {
    changes.clear();
    levels.clear();
    comparator.process(block, first, changes, &levels);
    for (size_t i = 0; i < changes.size(); ++i) finder.add(changes[i], levels[i]);
  }
  // finish() runs after the last block and before the totals, tone and bursts are read from the
  // finder.
  finder.finish();
  a.changes = finder.changes();
  a.tone_hz = finder.tone_hz();
  // Turns seconds into a frame index at the file's rate, rounded and clamped to [0, total frames].
  // For example, 1.2345 s at 8000 Hz gives frame 9876.
  const auto frame_at = [&a](double s) {
    return std::clamp<int64_t>(std::llround(s * a.rate), 0,
                               static_cast<int64_t>(std::llround(a.seconds * a.rate)));
  };
  for (const platform::Burst& b : finder.bursts()) {
    SoundBurst sb;
    // Copies the Burst base fields into the SoundBurst, leaving the frame fields and reading to be
    // set separately.
    static_cast<platform::Burst&>(sb) = b;
    sb.first_frame = frame_at(b.start_s);
    // The +1 makes the range half-open yet still includes the burst's last frame: an end at frame
    // 9876 gives end_frame 9877.
    sb.end_frame = frame_at(b.end_s) + 1;
    a.bursts.push_back(sb);
  }
  return a;
}

std::string format_analysis(const SoundAnalysis& a) {
  std::string out;
  char line[300];
  std::snprintf(line, sizeof line, "Fichier : %s (%u Hz, %d voie%s, %s, %.3f s)\n", a.path.c_str(),
                a.rate, a.channels, a.channels > 1 ? "s" : "", a.channel.c_str(), a.seconds);
  out += line;
  std::snprintf(line, sizeof line, "Changements : %llu\n",
                static_cast<unsigned long long>(a.changes));
  out += line;
  // A tone_hz of 0 means no half-period of a tone was found, so the report says so instead of
  // printing 0 Hz.
  if (a.tone_hz > 0) {
    std::snprintf(line, sizeof line, "Tonalité estimée : %.1f Hz\n", a.tone_hz);
  } else {
    std::snprintf(line, sizeof line, "Tonalité estimée : aucune (pas de tonalité reçue)\n");
  }
  out += line;
  std::snprintf(line, sizeof line, "Salves : %zu (séparées par plus de %.1f s)\n", a.bursts.size(),
                kBurstGapSeconds);
  out += line;
  for (size_t i = 0; i < a.bursts.size(); ++i) {
    const SoundBurst& b = a.bursts[i];
    std::snprintf(line, sizeof line,
                  "  %zu : de %.3f s à %.3f s (%.0f ms), %llu changements, %.0f Hz, "
                  "S/B %.1f dB, %.0f lettres/min\n",
                  i + 1, b.start_s, b.end_s, (b.end_s - b.start_s) * 1e3,
                  static_cast<unsigned long long>(b.changes), b.tone_hz, b.snr_db, b.lpm);
    out += line;
    out += "      texte : " +
           (b.reading.text.empty() ? std::string("(rien de lisible)") : b.reading.text) + "\n";
  }
  return out;
}

std::string format_analysis_tsv(const SoundAnalysis& a) {
  std::string out = "start_s\tlength_ms\ttone_hz\tsnr_db\tlpm\ttext\n";
  char line[200];
  for (const SoundBurst& b : a.bursts) {
    std::snprintf(line, sizeof line, "%.3f\t%.0f\t%.1f\t%.1f\t%.0f\t", b.start_s,
                  (b.end_s - b.start_s) * 1e3, b.tone_hz, b.snr_db, b.lpm);
    // The burst text is appended after the fixed-size buffer, so its length is not limited by that
    // buffer.
    out += line + b.reading.text + "\n";
  }
  return out;
}

bool read_bursts(SoundAnalysis& a, ChannelUse use, std::string& sentence, const std::string& plot,
                 std::vector<std::string>& pictures, const std::function<bool()>& go_on) {
  const std::vector<BurstSound> sounds = read_burst_sounds(a.path, use, a.bursts, sentence);
  // A count that differs from the bursts means the file could not be read again; the sentence
  // already says why.
  if (sounds.size() != a.bursts.size()) return false;
  for (size_t i = 0; i < sounds.size(); ++i) {
    // Stopping here still returns true; the bursts not yet read keep an empty reading.
    if (go_on && !go_on()) break;
    // A burst with no samples keeps its empty reading and gets no picture.
    if (sounds[i].samples.empty()) continue;
    a.bursts[i].reading = decode_sound(sounds[i].samples, sounds[i].rate);
    if (plot.empty()) continue;
    const std::string file = picture_path(plot, i);
    // A picture that cannot be written ends the whole pass with false and the sentence.
    if (!draw_ping(picture_of(sounds[i], a.bursts[i].reading), file, sentence)) return false;
    pictures.push_back(file);
  }
  return true;
}

int analyse(const std::string& path, AnalysisFormat format, ChannelUse use,
            const std::string& plot) {
  std::string sentence;
  auto analysis = analyse_sound_file(path, sentence, use);
  std::vector<std::string> pictures;
  // read_bursts runs only on a successful analysis; either failure prints the sentence and exits
  // with the device-error status.
  if (!analysis || !read_bursts(*analysis, use, sentence, plot, pictures)) {
    std::fprintf(stderr, "vela : %s\n", sentence.c_str());
    return platform::kExitDeviceError;
  }
  const std::string report =
      format == AnalysisFormat::kTsv ? format_analysis_tsv(*analysis) : format_analysis(*analysis);
  std::fputs(report.c_str(), stdout);
  // The notices about pictures go to standard error, so the report on standard output stays usable
  // by scripts.
  for (const std::string& file : pictures)
    std::fprintf(stderr, "vela : image %s écrite.\n", file.c_str());
  return 0;
}

}  // namespace vela::app
