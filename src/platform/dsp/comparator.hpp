// The software comparator between the receiver's audio and the receive line: a bank of tone
// filters, a Schmitt trigger whose hysteresis follows the noise floor and is lowered inside the
// marks a power detector finds, sub-sample zero crossings.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/types.hpp"

namespace vela::platform {

struct ComparatorSettings {
  // Centres of the tone filters, 250 Hz apart: each passes about 125 Hz on either side at
  // little loss, so together they cover about 375 to 2625 Hz.
  std::vector<double> channel_hz = {500, 750, 1000, 1250, 1500, 1750, 2000, 2250, 2500};
  // Length of every filter (a Hann-windowed cosine). The same length in time for all keeps
  // their responses to a burst alike, so that the choice between them is fair. Longer filters
  // pass less noise but smear the edges of a burst by half their length.
  Nanos filter_length = std::chrono::milliseconds{4};
  // The hysteresis looks this far either side of a sample for the local peak.
  Nanos lookahead = std::chrono::milliseconds{2};
  // Hysteresis from the noise: this many times the rms noise of the filter in use.
  double hysteresis_sigmas = 6.0;
  // Marks: a mark begins where the filter's mean power over a window of twice the lookahead
  // reaches `mark_power` times its noise power and lasts while it stays above `mark_hold`
  // times. Averaged over several periods, the power tells a weak tone from the noise far
  // better than one half-period's peak can: inside a mark the hysteresis from the noise is
  // only `mark_hysteresis_sigmas` times its rms, so that a tone too weak for the full one still
  // gives its crossings. Marks are looked for once the floor has been measured over
  // `mark_floor` of sound: a percentile of a few frames can fall well below the noise.
  double mark_power = 12.0;
  double mark_hold = 3.0;
  double mark_hysteresis_sigmas = 3.0;
  Nanos mark_floor = std::chrono::seconds{1};
  // Hysteresis from the signal: this fraction of the local peak. The filtered burst's envelope
  // is half-way up at the true edge, so a little under one half triggers from about the true
  // edges on, and the filter's ringing before and after a burst gives no change.
  double relative_hysteresis = 0.4;
  // The noise floor: the 10th percentile of the power of frames this long, over the last
  // `floor_window`. Frames shorter than a dot leave some frames of noise alone even in a
  // long burst of HSCW, and the percentile ignores the others.
  Nanos floor_frame = std::chrono::milliseconds{2};
  Nanos floor_window = std::chrono::seconds{4};
  // No change is reported before this much sound has measured the floor (a file's analysis
  // measures it first: learn_floor()). Frames of digital silence say nothing about the noise
  // and are left out.
  Nanos warm_up = std::chrono::milliseconds{250};
};

// The tone's level when a change was decided: the local peak of the filter in use and the
// noise's power per hertz of the input, from which the signal-to-noise ratio in any bandwidth
// follows.
struct ToneLevel {
  double peak = 0;
  double noise_per_hz = 0;
  // Tone power (peak^2 / 2) over the noise power in `bandwidth_hz`, in dB.
  double snr_db(double bandwidth_hz) const;
};

// Feeds on consecutive mono samples and reports the zero crossings of the received tone. A
// crossing counts only when the filtered tone then swings past the hysteresis on the other
// side (a Schmitt trigger), so noise below the hysteresis gives no change at all; the change is
// stamped at the crossing itself, interpolated between samples and corrected for the filter's
// delay. Not thread-safe: one feeding thread.
class Comparator {
 public:
  explicit Comparator(uint32_t sample_rate, ComparatorSettings settings = {});

  // Feeds `samples`, whose first sample was heard at monotonic time `first_sample_time`, and
  // appends to `changes` the times of the changes decided, in increasing order. Decisions run
  // latency() behind the newest sample.
  // With `levels`, the level of each change is appended to it as well.
  void process(std::span<const float> samples, Nanos first_sample_time, std::vector<Nanos>& changes,
               std::vector<ToneLevel>* levels = nullptr);

  // Measures the noise floor on audio that is looked at before it is compared (a file's
  // first seconds): no change is decided. restart() then starts the comparison from sample 0
  // again with the floor already measured, so a ping at the very start is found.
  void learn_floor(std::span<const float> samples);
  // True once every filter's floor window is full of sound (not digital silence).
  bool floor_settled() const;
  void restart();

  uint32_t sample_rate() const { return rate_; }
  Nanos latency() const;
  // Centre of the filter whose output the trigger follows (the one where the tone stands out).
  double channel_hz() const { return channels_[selected_].centre_hz; }
  // Rms noise measured in each filter (0 before the warm-up has ended).
  std::vector<double> noise_rms() const;
  // Changes reported so far.
  uint64_t changes() const { return changes_; }

 private:
  // Sliding maximum of |y| over a window, as a ring of candidate (index, value) pairs.
  struct MaxWindow {
    std::vector<int64_t> index;
    std::vector<float> value;
    size_t head = 0, size = 0;
    void push(int64_t i, float v);
    void drop_before(int64_t i);
    float max() const { return size ? value[head] : 0.0f; }
  };

  struct Channel {
    double centre_hz = 0;
    std::vector<float> taps;   // the first half and the middle of symmetric, odd-length taps
    int64_t delay = 0;         // (taps - 1) / 2
    int64_t look = 0;          // lookahead in samples
    std::vector<float> out;    // filter output by input index, ring
    double window_energy = 0;  // sum of y^2 over the same window as the peak
    double gate_energy = 0;    // sum of y^2 over the window one lookahead later
    double score = 0;          // strength: mean power over the window / noise power, held
    // Noise floor.
    int64_t frame_len = 0;
    int64_t frame_fill = 0;
    double frame_sum = 0;
    std::vector<float> frames;  // ring of frame powers
    size_t frame_pos = 0, frames_filled = 0, frames_since_update = 0;
    double noise_gain = 1;   // sum of the squared taps: noise power out over noise power in
    double noise_var = -1;   // < 0 until measured
    double noise_sigma = 0;  // its square root, for the hysteresis at every sample
    double score_scale = 0;  // 1 / (window length * noise_var), for the strength
    size_t out_mask = 0;     // out.size() - 1, a power of two less one
    float at(int64_t i) const { return out[static_cast<size_t>(i) & out_mask]; }
  };

  void step(float x);
  void filter_step(float x);
  double input_index(double reduced_index) const;
  // A frame of the noise floor is full: its power joins the floor's window.
  void close_frame(Channel& c);
  void decide(int64_t j);
  // A zero crossing of the filter in use between reduced samples j - 1 and j.
  struct Crossing {
    int64_t j = -1;            // < 0: none yet
    std::array<float, 4> y{};  // the filter's output at j - 2 .. j + 1
    double index() const;      // where it lies, in reduced samples
  };
  void emit(const Crossing& x, const Channel& c);

  uint32_t rate_;
  ComparatorSettings settings_;
  std::vector<Channel> channels_;
  size_t selected_ = 0;
  int64_t max_taps_ = 0, max_delay_ = 0, max_look_ = 0;
  size_t warm_frames_ = 0;
  size_t mark_frames_ = 0;      // frames of floor before the lower hysteresis inside a mark
  double strength_decay_ = 0;   // per decision
  std::vector<float> scratch_;  // for the percentile, kept to avoid allocating

  // Decimation in front of the filters.
  uint32_t decimation_ = 1;
  std::vector<float> decimator_;          // low-pass taps (empty without decimation)
  std::vector<float> decimator_history_;  // its input, stored twice
  size_t decimator_pos_ = 0;
  int64_t next_ = 0;  // input index of the next sample

  std::vector<float> history_;  // the filters' last max_taps_ input samples, stored twice
  std::vector<float> folded_;   // those samples folded about the middle one
  size_t pos_ = 0;
  int64_t reduced_next_ = 0;  // reduced index of the filters' next sample

  bool high_ = false;
  bool in_mark_ = false;    // at one lookahead ahead of the trigger
  int64_t last_mark_ = -1;  // the latest index found in a mark
  double mark_peak_ = 0;    // the highest power of the latest mark
  Crossing last_up_, last_down_;
  double last_emitted_ = -1;
  // Local peak of the filter in use around the sample decided.
  static constexpr size_t kNoChannel = static_cast<size_t>(-1);
  MaxWindow peak_;
  size_t peak_channel_ = kNoChannel;

  // Time base of the block being processed.
  int64_t block_index_ = 0;
  Nanos block_time_{0};
  double ns_per_sample_;
  std::vector<Nanos>* out_ = nullptr;
  std::vector<ToneLevel>* levels_ = nullptr;
  bool learning_ = false;  // learn_floor(): the floor only, no decision
  uint64_t changes_ = 0;
};

}  // namespace vela::platform
