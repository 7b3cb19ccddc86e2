// The ALSA playback device: opening (never waiting for a busy device), blocking writes that
// recover from under-runs, and closing without waiting for the queue to drain.
#include "platform/linux/alsa_pcm.hpp"

#include <alsa/asoundlib.h>

namespace vela::platform::linux_dev {

namespace {

// A configuration tree from text, or null with the reason.
snd_config_t* load_config(const std::string& text, std::string& reason) {
  snd_input_t* in = nullptr;
  int err = snd_input_buffer_open(&in, text.data(), static_cast<ssize_t>(text.size()));
  if (err < 0) {
    reason = snd_strerror(err);
    return nullptr;
  }
  snd_config_t* top = nullptr;
  err = snd_config_top(&top);
  if (err >= 0) err = snd_config_load(top, in);
  snd_input_close(in);
  if (err < 0) {
    if (top) snd_config_delete(top);
    reason = snd_strerror(err);
    return nullptr;
  }
  return top;
}

// ALSA prints its errors on stderr, over the station's screen; the reasons reach the operator
// through the speaker's status sentence instead.
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<AlsaPcm> AlsaPcm::open(const std::string& device, uint32_t rate,
                                       unsigned latency_us, std::string& reason,
                                       const std::string& config_text) {
  snd_lib_error_set_handler(quiet_alsa_errors);
  snd_config_t* config = nullptr;
  if (!config_text.empty()) {
    config = load_config(config_text, reason);
    if (!config) return nullptr;
  }
  snd_pcm_t* pcm = nullptr;
  // Non-blocking open: a device held by another program fails at once instead of waiting.
  int err = config ? snd_pcm_open_lconf(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK,
                                        SND_PCM_NONBLOCK, config)
                   : snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err >= 0) err = snd_pcm_nonblock(pcm, 0);
  if (err >= 0) {
    err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate, 1,
                             latency_us);
  }
  if (err < 0) {
    reason = snd_strerror(err);
    if (pcm) snd_pcm_close(pcm);
    if (config) snd_config_delete(config);
    return nullptr;
  }
  return std::make_unique<AlsaPcm>(pcm, config, rate);
}

AlsaPcm::~AlsaPcm() {
  snd_pcm_drop(pcm_);
  snd_pcm_close(pcm_);
  if (config_) snd_config_delete(config_);
}

bool AlsaPcm::write(std::span<const int16_t> samples) {
  if (!failure_.empty()) return false;
  const int16_t* p = samples.data();
  auto left = static_cast<snd_pcm_uframes_t>(samples.size());
  while (left > 0) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm_, p, left);
    if (n < 0) {
      // An under-run (the writer was late) or a suspend: restart the stream and go on.
      const int err = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
      if (err < 0) {
        failure_ = snd_strerror(err);
        return false;
      }
      continue;
    }
    p += n;
    left -= static_cast<snd_pcm_uframes_t>(n);
  }
  return true;
}

}  // namespace vela::platform::linux_dev
