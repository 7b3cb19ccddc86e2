// The sound-file source: opening and checking with libsndfile, down-mixing to mono, and the
// real-time pacing of the blocks.
#include "platform/linux/sound_file_source.hpp"

#include <sndfile.h>

#include <algorithm>
#include <chrono>

namespace vela::platform::linux_dev {

namespace {

constexpr int64_t kBlockFrames = 256;  // about 5 ms at 48 kHz
constexpr uint32_t kLowestRate = 8000;
constexpr uint32_t kHighestRate = 48000;

}  // namespace

std::string sound_file_sentence(const std::string& path, const std::string& reason) {
  return "fichier son « " + path + " » inutilisable (" + reason +
         ") : donner un fichier WAV ou un autre format que lit libsndfile, mono ou stéréo, "
         "de 8 à 48 kHz.";
}

std::unique_ptr<SoundFileSource> SoundFileSource::open(const std::string& path, Clock* clock,
                                                       std::string& sentence, ChannelUse use) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    sentence = sound_file_sentence(path, sf_strerror(nullptr));
    return nullptr;
  }
  std::string problem;
  if (info.samplerate < static_cast<int>(kLowestRate) ||
      info.samplerate > static_cast<int>(kHighestRate)) {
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
  return std::unique_ptr<SoundFileSource>(new SoundFileSource(
      file, path, clock, static_cast<uint32_t>(info.samplerate), info.channels, info.frames, use));
}

SoundFileSource::SoundFileSource(sf_private_tag* file, std::string path, Clock* clock,
                                 uint32_t rate, int channels, int64_t frames, ChannelUse use)
    : file_(file),
      path_(std::move(path)),
      pacer_(clock ? std::make_unique<RealTimePacer>(*clock) : nullptr),
      rate_(rate),
      channels_(channels),
      frames_(frames),
      use_(use) {}

SoundFileSource::~SoundFileSource() {
  sf_close(file_);
}

bool SoundFileSource::read(std::vector<float>& samples, Nanos& first_sample_time) {
  if (stopped_) return false;
  if (!started_) {
    started_ = true;
    start_ = pacer_ ? pacer_->now() : Nanos{0};
  }
  interleaved_.resize(static_cast<size_t>(kBlockFrames * channels_));
  const sf_count_t got = sf_readf_float(file_, interleaved_.data(), kBlockFrames);
  if (got <= 0) {
    std::lock_guard lock(mutex_);
    const int err = sf_error(file_);
    // Shown like the speaker's sentences: code page 437.
    status_ = err != SF_ERR_NO_ERROR
                  ? "Fichier son \"" + path_ + "\" illisible (" + sf_error_number(err) + ")"
                  : "Fichier son \"" + path_ + "\" lu jusqu'au bout : plus rien n'est re\x87u";
    return false;
  }
  samples.resize(static_cast<size_t>(got));
  const auto ch = static_cast<size_t>(channels_);
  for (size_t i = 0; i < samples.size(); ++i) {
    const float* frame = interleaved_.data() + i * ch;
    if (use_ == ChannelUse::kFirst || ch == 1) {
      samples[i] = frame[0];
    } else {
      float sum = 0;
      for (size_t c = 0; c < ch; ++c) sum += frame[c];
      samples[i] = sum / static_cast<float>(ch);
    }
  }
  const auto at = [this](int64_t frame) {
    return start_ + Nanos{frame * 1'000'000'000 / static_cast<int64_t>(rate_)};
  };
  first_sample_time = at(position_);
  position_ += got;
  // In real time a block is complete once its last sample has been heard.
  return !pacer_ || pacer_->wait_until(at(position_));
}

void SoundFileSource::stop() {
  stopped_ = true;
  if (pacer_) pacer_->stop();
}

std::string SoundFileSource::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

}  // namespace vela::platform::linux_dev
