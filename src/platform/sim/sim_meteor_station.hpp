// A simulated distant station heard by meteor scatter: it sends its text in HSCW without end,
// and the path opens only during pings (a sudden rise, an exponential decay of 0.1 to 2 s, now
// and then a longer burst), rendered as audio in noise. Deterministic for a given seed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/audio_source.hpp"
#include "platform/clock.hpp"
#include "platform/common/real_time_pacer.hpp"
#include "platform/types.hpp"

namespace vela::platform::sim {

struct MeteorScript {
  // The distant station's text keyed at `dot` from time 0 (the station's Morse of "QQ1QQ QQ0QQ
  // 26 26" at its start-up); sent again and again, a word gap apart.
  std::vector<Mark> marks;
  Nanos dot = std::chrono::milliseconds{6};  // 1000 letters a minute
  double tone_hz = 1000.0;                   // the actual pitch is drawn within 4% of it
  uint32_t rate = 16000;
  double noise_rms = 0.02;
  Nanos first_ping = std::chrono::milliseconds{1500};
  Nanos mean_interval = std::chrono::seconds{6};  // between ping starts, exponential
  // Peak tone power over the noise power of the whole band, drawn uniformly in dB.
  double peak_snr_db_low = 6.0;
  double peak_snr_db_high = 30.0;
  // One ping in this many is a long burst: a steady plateau of 1 to 4 s before its decay.
  int long_burst_every = 5;
  uint32_t seed = 1;
};

struct Ping {
  Nanos start;
  Nanos plateau;  // 0 for a plain ping
  Nanos decay;    // exponential time constant of the amplitude
  double amplitude;
  Nanos end() const;  // when the amplitude has fallen 40 dB below its peak
};

// The audio, sample after sample; sample n is at n / rate from the start.
class MeteorAudio {
 public:
  explicit MeteorAudio(MeteorScript script);
  void render(std::span<float> out);

  double tone_hz() const { return tone_hz_; }
  uint32_t rate() const { return script_.rate; }
  const MeteorScript& script() const { return script_; }
  // Pings begun so far.
  const std::vector<Ping>& pings() const { return pings_; }
  // The key of the distant station at time t (0 to 1, shaped edges).
  double key(Nanos t) const;
  // The tone's amplitude on the path at time t (all pings begun by then), key down.
  double amplitude(Nanos t) const;

 private:
  void draw_ping(Nanos start);
  // The amplitude at t from the pings from `first` on. Given the sample n that t is the time of,
  // the decays run by recurrence from sample to sample (render()); without it (n < 0), each is
  // computed afresh.
  double amplitude_from(size_t first, Nanos t, int64_t n = -1) const;
  double decayed(size_t ping, Nanos age, int64_t n) const;

  MeteorScript script_;
  std::mt19937_64 random_;
  // Gaussian noise drawn once, read in runs from random places: a normal draw per sample is
  // most of the simulation's work at 16 kHz, and the comparator cannot tell the difference.
  std::vector<float> noise_;
  size_t noise_at_ = 0;    // next sample of the table
  size_t noise_left_ = 0;  // samples before the next jump
  double tone_hz_;
  std::vector<Mark> marks_;
  Nanos cycle_{0};  // the text and a word gap
  std::vector<Ping> pings_;
  size_t first_live_ = 0;  // pings before it have ended
  // Each ping's decay from one sample to the next: the factor of a sample, the sample it is
  // for (render() computes it with exp() at a block's first sample, then by a product), and the
  // factor from one sample to the next; and the ping's end(), asked at every sample. Parallel to
  // pings_.
  struct DecayRun {
    int64_t next_n = -1;
    double next = 0;
    double step = 0;
    Nanos end{0};
  };
  mutable std::vector<DecayRun> decay_runs_;
  int64_t block_first_ = 0;  // the first sample of the block render() is at
  int64_t position_ = 0;
};

// The simulated station as an audio source, paced on the clock (real time) or, without a
// clock, as fast as it is read (tests), sample 0 at time 0.
class SimMeteorStation : public AudioSource {
 public:
  SimMeteorStation(Clock* clock, MeteorScript script = {});
  uint32_t rate() const override { return audio_.rate(); }
  bool read(std::vector<float>& samples, Nanos& first_sample_time) override;
  Nanos block_length() const override;
  void stop() override;
  std::string status() const override { return {}; }
  const MeteorAudio& audio() const { return audio_; }

 private:
  MeteorAudio audio_;
  std::unique_ptr<RealTimePacer> pacer_;
  bool started_ = false;
  std::atomic<bool> stopped_{false};  // without a clock
  Nanos start_{0};
  int64_t position_ = 0;
};

}  // namespace vela::platform::sim
