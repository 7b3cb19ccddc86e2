// The sound-file source: opening and checking with libsndfile, the choice of channel, the
// resampling with libsoxr, and the real-time pacing of the blocks.
#include "platform/linux/sound_file_source.hpp"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <chrono>

namespace vela::platform::linux_dev {

namespace {

// Read size in file frames. At 48000 Hz, 256 frames last about 5.3 ms; at 8000 Hz they last 32 ms.
constexpr int64_t kBlockFrames = 256;  // about 5 ms at 48 kHz
// The comparator's range: a file outside it is resampled to the nearest end.
constexpr uint32_t kLowestRate = 8000;
// The constructor clamps the file's rate into this range. A 96 kHz file then gets rate_ 48000 and
// needs a resampler, while a 44.1 kHz file keeps its rate and needs none.
constexpr uint32_t kHighestRate = 48000;

}  // namespace

// On an unknown word it returns false and leaves `use` as it was.
bool parse_channel_use(std::string_view word, ChannelUse& use) {
  if (word == "mix") {
    use = ChannelUse::kMix;
  } else if (word == "left") {
    use = ChannelUse::kLeft;
  } else if (word == "right") {
    use = ChannelUse::kRight;
  } else {
    return false;
  }
  return true;
}

std::string sound_file_sentence(const std::string& path, const std::string& reason) {
  return "fichier son « " + path + " » inutilisable (" + reason +
         ") : donner un fichier WAV, FLAC ou un autre format que lit libsndfile, "
         "de 2 à 384 kHz.";
}

// The checks run in order (rate range, then channels, then frames), and the first that fails names
// the problem. Once the source object exists it owns `file`, so the later null return after a
// resampler failure closes the file through the destructor. A null clock means no pacer, and
// blocks come as fast as the file can be read.
std::unique_ptr<SoundFileSource> SoundFileSource::open(const std::string& path, Clock* clock,
                                                       std::string& sentence, ChannelUse use) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    sentence = sound_file_sentence(path, sf_strerror(nullptr));
    return nullptr;
  }
  std::string problem;
  if (info.samplerate < static_cast<int>(kLowestFileRate) ||
      info.samplerate > static_cast<int>(kHighestFileRate)) {
    problem = "fréquence d'échantillonnage de " + std::to_string(info.samplerate) + " Hz";
  } else if (info.channels < 1) {
    problem = "aucune voie";
  } else if (info.frames <= 0) {
    problem = "aucun échantillon";
  }
  if (!problem.empty()) {
    sf_close(file);
    sentence = sound_file_sentence(path, problem);
    return nullptr;
  }
  std::unique_ptr<SoundFileSource> source(new SoundFileSource(
      file, path, clock, static_cast<uint32_t>(info.samplerate), info.channels, info.frames, use));
  // The resampler has a single channel because each block is reduced to mono before it is
  // resampled.
  if (source->rate_ != source->file_rate_) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    source->resampler_ =
        soxr_create(source->file_rate_, source->rate_, 1, &error, &io, &quality, nullptr);
    if (source->resampler_ == nullptr) {
      sentence = sound_file_sentence(
          path, std::string("rééchantillonnage : ") + (error ? error : "échec"));
      return nullptr;
    }
  }
  return source;
}

// use_ is forced to kLeft for a mono file, so read_file_block takes frame[0] even when "right" was
// asked for.
SoundFileSource::SoundFileSource(sf_private_tag* file, std::string path, Clock* clock,
                                 uint32_t file_rate, int channels, int64_t frames, ChannelUse use)
    : file_(file),
      path_(std::move(path)),
      pacer_(clock ? std::make_unique<RealTimePacer>(*clock) : nullptr),
      file_rate_(file_rate),
      rate_(std::clamp(file_rate, kLowestRate, kHighestRate)),
      channels_(channels),
      frames_(frames),
      use_(channels == 1 ? ChannelUse::kLeft : use) {}

SoundFileSource::~SoundFileSource() {
  if (resampler_ != nullptr) soxr_delete(resampler_);
  sf_close(file_);
}

std::string SoundFileSource::channel_text() const {
  if (channels_ == 1) return "mono";
  switch (use_) {
    case ChannelUse::kLeft:
      return "voie gauche";
    case ChannelUse::kRight:
      return "voie droite";
    case ChannelUse::kMix:
      break;
  }
  return "mélange des " + std::to_string(channels_) + " voies";
}

// It reads up to kBlockFrames interleaved frames and reduces them into mono_. The last block may
// be shorter. It returns false at the end of the file or on a read error, which the caller tells
// apart with sf_error.
bool SoundFileSource::read_file_block() {
  interleaved_.resize(static_cast<size_t>(kBlockFrames * channels_));
  const sf_count_t got = sf_readf_float(file_, interleaved_.data(), kBlockFrames);
  if (got <= 0) return false;
  mono_.resize(static_cast<size_t>(got));
  const auto ch = static_cast<size_t>(channels_);
  // The right channel of a file with two or more is its second.
  const size_t one = use_ == ChannelUse::kRight ? 1 : 0;
  for (size_t i = 0; i < mono_.size(); ++i) {
    const float* frame = interleaved_.data() + i * ch;
    if (use_ != ChannelUse::kMix) {
      mono_[i] = frame[one];
    } else {
      float sum = 0;
      for (size_t c = 0; c < ch; ++c) sum += frame[c];
      // Mixing averages the channels. For example, a stereo frame of 0.5 and -0.1 gives 0.2.
      mono_[i] = sum / static_cast<float>(ch);
    }
  }
  return true;
}

void SoundFileSource::end_with(std::string sentence) {
  std::lock_guard lock(mutex_);
  status_ = std::move(sentence);
}

// The start time is taken at the first read, and every time is derived from the frame count at the
// output rate. For example, at 48000 Hz frame 256 lands at start + 5333333 ns, because the integer
// division truncates. It returns false once stopped, after the last block, or when the pacer's
// wait does not complete.
bool SoundFileSource::read(std::vector<float>& samples, Nanos& first_sample_time) {
  if (stopped_) return false;
  if (!started_) {
    started_ = true;
    start_ = pacer_ ? pacer_->now() : Nanos{0};
  }
  if (!next_block(samples)) return false;
  const auto at = [this](int64_t frame) {
    return start_ + Nanos{frame * 1'000'000'000 / static_cast<int64_t>(rate_)};
  };
  first_sample_time = at(position_);
  position_ += static_cast<int64_t>(samples.size());
  // In real time a block is complete once its last sample has been heard.
  return !pacer_ || pacer_->wait_until(at(position_));
}

Nanos SoundFileSource::block_length() const {
  return Nanos{kBlockFrames * 1'000'000'000 / static_cast<int64_t>(file_rate_)};
}

// It gives the same blocks as read, but it neither advances position_ nor waits for real time.
bool SoundFileSource::read_ahead(std::vector<float>& samples) {
  return !stopped_ && next_block(samples);
}

// On return true, `samples` holds at least one sample at rate_.
bool SoundFileSource::next_block(std::vector<float>& samples) {
  samples.clear();
  // The resampler holds back its filter's length before it gives anything: read on until it
  // does, then let it give out what it holds once the file has ended.
  while (samples.empty()) {
    if (file_done_) {
      if (resampler_ == nullptr) return false;
      // It makes room for four blocks of flushed output. Each call after the end drains what the
      // resampler still holds, until it gives nothing and the result is false.
      samples.resize(static_cast<size_t>(kBlockFrames) * 4);
      size_t made = 0;
      soxr_process(resampler_, nullptr, 0, nullptr, samples.data(), samples.size(), &made);
      samples.resize(made);
      if (made == 0) return false;
      break;
    }
    if (!read_file_block()) {
      // It records why reading stopped. The continue then goes to the flush branch, or returns
      // false when there is no resampler.
      file_done_ = true;
      const int err = sf_error(file_);
      // Shown like the speaker's sentences: code page 437.
      end_with(err != SF_ERR_NO_ERROR
                   ? "Fichier son \"" + path_ + "\" illisible (" + sf_error_number(err) + ")"
                   : "Fichier son \"" + path_ + "\" lu jusqu'au bout : plus rien n'est re\x87u");
      continue;
    }
    if (resampler_ == nullptr) {
      samples.swap(mono_);
      break;
    }
    // Until the block is taken in whole, with room for what comes out.
    const double ratio = static_cast<double>(rate_) / file_rate_;
    size_t taken = 0, out = 0;
    while (taken < mono_.size()) {
      samples.resize(out + static_cast<size_t>(static_cast<double>(mono_.size() - taken) * ratio) +
                     64);
      size_t used = 0, made = 0;
      if (soxr_process(resampler_, mono_.data() + taken, mono_.size() - taken, &used,
                       samples.data() + out, samples.size() - out, &made) != nullptr) {
        // On a resampler error or no progress, the block keeps what was made. If that is nothing,
        // the outer loop reads the next file block.
        break;
      }
      if (used == 0 && made == 0) break;
      taken += used;
      out += made;
    }
    samples.resize(out);
  }
  return true;
}

// It returns to the state before the first read, so the next read takes a new start time, and it
// clears the end sentence. A stop is not undone.
bool SoundFileSource::rewind() {
  if (sf_seek(file_, 0, SEEK_SET) != 0) return false;
  if (resampler_ != nullptr) soxr_clear(resampler_);
  file_done_ = false;
  position_ = 0;
  started_ = false;
  end_with("");
  return true;
}

// After this, read and read_ahead return false without touching the file.
void SoundFileSource::stop() {
  stopped_ = true;
  if (pacer_) pacer_->stop();
}

// It takes the same lock as end_with, which writes status_ while blocks are being read.
std::string SoundFileSource::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

}  // namespace vela::platform::linux_dev
