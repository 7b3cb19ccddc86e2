// A tone keyed by the keying line's edges, rendered as samples: raised-cosine rise and fall
// (no clicks), a phase-continuous oscillator, every edge placed at its exact time.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/types.hpp"

namespace vela::platform {

struct KeyedToneSettings {
  uint32_t rate = 48000;
  double tone_hz = 1000.0;
  Nanos ramp = std::chrono::microseconds{500};  // rise and fall, 0 to full
  int16_t amplitude = 12000;
};

// Sample k of the stream stands for monotonic time origin + k / rate. A key-down edge at t
// starts a rise at t and a key-up edge a fall at t, each `ramp` long; both are half-way at
// t + ramp / 2, so a mark or a space of the tone measured half-way lasts exactly as long as
// on the keying line, to the precision of the samples.
class KeyedToneRenderer {
 public:
  KeyedToneRenderer(KeyedToneSettings settings, Nanos origin);

  // An edge of the keying line; edges come in time order (a late one is taken at its time
  // anyway, which shortens nothing but the samples already rendered).
  void key(Nanos when, bool down);
  // Appends the samples whose times fall before `until`.
  void render_until(Nanos until, std::vector<int16_t>& out);

  Nanos origin() const { return origin_; }
  int64_t position() const { return position_; }
  const KeyedToneSettings& settings() const { return settings_; }

 private:
  struct Edge {
    double at;  // in samples from the origin
    bool down;
  };
  double level_at(double t);  // envelope at sample time t, consuming the edges passed

  KeyedToneSettings settings_;
  Nanos origin_;
  double ramp_samples_;
  double cycles_per_sample_;
  std::deque<Edge> edges_;
  // The ramp in progress: from `from` toward `to`, begun at sample time `since`.
  double from_ = 0, to_ = 0, since_ = -1e18;
  int64_t position_ = 0;
};

}  // namespace vela::platform
