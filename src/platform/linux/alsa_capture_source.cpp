// The ALSA capture source: opening, reads that a stop can interrupt, recovery from overruns,
// and the time base of the samples.
#include "platform/linux/alsa_capture_source.hpp"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace vela::platform::linux_dev {

namespace {

constexpr unsigned kBufferUs = 100000;  // 100 ms of buffer: room for a late reader
constexpr int kWaitMs = 50;             // a stop is seen within this
constexpr unsigned kPeriodUs = 5000;    // a block every 5 ms: the live echo waits for it

// Mono 16-bit at `rate` (resampled by ALSA's plug layer where the card has no such rate),
// short periods in a long buffer.
int set_hardware(snd_pcm_t* pcm, uint32_t rate) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  int err = snd_pcm_hw_params_any(pcm, hw);
  if (err >= 0) err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (err >= 0) err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16);
  if (err >= 0) err = snd_pcm_hw_params_set_channels(pcm, hw, 1);
  unsigned r = rate;
  if (err >= 0) err = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
  if (err >= 0) err = snd_pcm_hw_params_set_rate(pcm, hw, r, 0);
  unsigned buffer = kBufferUs, period = kPeriodUs;
  if (err >= 0) err = snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer, nullptr);
  if (err >= 0) err = snd_pcm_hw_params_set_period_time_near(pcm, hw, &period, nullptr);
  if (err >= 0) err = snd_pcm_hw_params(pcm, hw);
  return err;
}

// An empty handler installed so ALSA's library prints nothing; open failures reach the caller
// through `sentence`, and read failures through status().
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

std::string capture_sentence(const std::string& device, const std::string& reason) {
  return "carte son « " + device + " » inutilisable pour la réception (" + reason +
         ") : vérifier le nom donné à --rx (par exemple --rx alsa:hw:1 ou --rx alsa:default).";
}

}  // namespace

std::unique_ptr<AlsaCaptureSource> AlsaCaptureSource::open(const std::string& device, Clock& clock,
                                                           std::string& sentence, uint32_t rate,
                                                           const std::string& config_text) {
  // The handler is set for the whole ALSA library, not only for this device.
  snd_lib_error_set_handler(quiet_alsa_errors);
  snd_config_t* config = nullptr;
  int err = 0;
  // The text is parsed into a configuration tree; the input is closed whether or not loading
  // succeeded, and a half-loaded tree is deleted before returning.
  if (!config_text.empty()) {
    snd_input_t* in = nullptr;
    err = snd_input_buffer_open(&in, config_text.data(), static_cast<ssize_t>(config_text.size()));
    if (err >= 0) err = snd_config_top(&config);
    if (err >= 0) err = snd_config_load(config, in);
    if (in) snd_input_close(in);
    if (err < 0) {
      if (config) snd_config_delete(config);
      sentence = capture_sentence(device, snd_strerror(err));
      return nullptr;
    }
  }
  snd_pcm_t* pcm = nullptr;
  // The device is opened non-blocking and stays so; read() therefore sees -EAGAIN when no period
  // is ready and waits with snd_pcm_wait.
  err = config ? snd_pcm_open_lconf(&pcm, device.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK,
                                    config)
               : snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (err >= 0) err = set_hardware(pcm, rate);
  snd_pcm_uframes_t buffer = 0, period = 0;
  // The period is read back in frames because the "near" request may be granted differently; the 5
  // ms request is 240 frames at 48000 Hz.
  if (err >= 0) err = snd_pcm_get_params(pcm, &buffer, &period);
  // Capture is started here, so samples accumulate from the moment open returns.
  if (err >= 0) err = snd_pcm_start(pcm);
  if (err < 0) {
    sentence = capture_sentence(device, snd_strerror(err));
    if (pcm) snd_pcm_close(pcm);
    if (config) snd_config_delete(config);
    return nullptr;
  }
  // The period is floored at 32 frames, and raw_ is sized to it; the constructor is private, so
  // make_unique cannot reach it.
  return std::unique_ptr<AlsaCaptureSource>(
      new AlsaCaptureSource(pcm, config, clock, device, rate,
                            static_cast<uint32_t>(std::max<snd_pcm_uframes_t>(period, 32))));
}

AlsaCaptureSource::AlsaCaptureSource(_snd_pcm* pcm, _snd_config* config, Clock& clock,
                                     std::string device, uint32_t rate, uint32_t period)
    : pcm_(pcm),
      config_(config),
      clock_(clock),
      device_(std::move(device)),
      rate_(rate),
      period_(period),
      raw_(period),
      time_base_(rate) {}

// Captured frames not yet read are dropped, then the device is closed before the configuration
// tree it was opened from is deleted.
AlsaCaptureSource::~AlsaCaptureSource() {
  snd_pcm_drop(pcm_);
  snd_pcm_close(pcm_);
  if (config_) snd_config_delete(config_);
}

void AlsaCaptureSource::fail(const std::string& reason) {
  std::lock_guard lock(mutex_);
  status_ = "Carte son " + device_ +
            " perdue pour la r\x82"
            "ception (" +
            reason + ")";
}

std::string AlsaCaptureSource::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

bool AlsaCaptureSource::read(std::vector<float>& samples, Nanos& first_sample_time) {
  snd_pcm_sframes_t got = 0;
  while (!stopped_) {
    got = snd_pcm_readi(pcm_, raw_.data(), period_);
    if (got > 0) break;
    // Nothing ready: wait at most kWaitMs, then test stopped_ again, so stop() ends a read within
    // about 50 ms.
    if (got == -EAGAIN || got == 0) {
      snd_pcm_wait(pcm_, kWaitMs);
      continue;
    }
    // An overrun (the reader was late) or a suspend: samples are lost, the time base with them.
    const int err = snd_pcm_recover(pcm_, static_cast<int>(got), 1);
    // An unrecoverable error ends reading; the reason becomes the status.
    if (err < 0) {
      fail(snd_strerror(err));
      return false;
    }
    overruns_.fetch_add(1);
    time_base_.reset();
    // Recovery leaves the stream prepared, so capture must be started again.
    snd_pcm_start(pcm_);
  }
  // A stop returns false even when a period was just read; those samples are dropped.
  if (stopped_) return false;
  const Nanos now = clock_.now();
  snd_pcm_sframes_t delay = 0;
  // The delay is the captured frames not yet read; when it cannot be had, the block is taken as
  // the newest audio.
  if (snd_pcm_delay(pcm_, &delay) < 0) delay = 0;
  // After a reset, this block's first sample becomes the new time base's sample 0.
  if (!time_base_.known()) position_ = 0;
  // The time base learns that sample position_ + got + delay is being captured at `now`; with
  // position_ 0, got 240 and delay 0, sample 240 is at now.
  time_base_.update(now, position_ + got, delay);
  first_sample_time = time_base_.time_of(position_);
  position_ += got;
  samples.resize(static_cast<size_t>(got));
  // Dividing by 32768 maps the 16-bit range onto [-1, 1): -32768 gives -1.0 and 16384 gives 0.5.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = raw_[i] / 32768.0f;
  return true;
}

}  // namespace vela::platform::linux_dev
