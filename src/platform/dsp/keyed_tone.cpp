// The keyed-tone renderer: envelope ramps between the edges and the oscillator.
#include "platform/dsp/keyed_tone.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vela::platform {

KeyedToneRenderer::KeyedToneRenderer(KeyedToneSettings settings, Nanos origin)
    : settings_(settings),
      origin_(origin),
      ramp_samples_(
          std::max(1.0, std::chrono::duration<double>(settings.ramp).count() * settings.rate)),
      cycles_per_sample_(settings.tone_hz / settings.rate) {}

void KeyedToneRenderer::key(Nanos when, bool down) {
  const double at = std::chrono::duration<double>(when - origin_).count() * settings_.rate;
  edges_.push_back({at, down});
}

double KeyedToneRenderer::level_at(double t) {
  const auto ramp = [this](double since, double x) {
    const double u = std::clamp((x - since) / ramp_samples_, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(std::numbers::pi * u);
  };
  while (!edges_.empty() && edges_.front().at <= t) {
    const Edge e = edges_.front();
    edges_.pop_front();
    // A new ramp starts from wherever the envelope stood at the edge.
    const double now_level = from_ + (to_ - from_) * ramp(since_, e.at);
    from_ = now_level;
    to_ = e.down ? 1.0 : 0.0;
    since_ = e.at;
  }
  return from_ + (to_ - from_) * ramp(since_, t);
}

void KeyedToneRenderer::render_until(Nanos until, std::vector<int16_t>& out) {
  const double end = std::chrono::duration<double>(until - origin_).count() * settings_.rate;
  for (; static_cast<double>(position_) < end; ++position_) {
    const auto k = static_cast<double>(position_);
    const double level = level_at(k);
    double v = 0;
    // The oscillator's phase comes from the sample number: it never drifts.
    if (level > 0) {
      const double cycles = k * cycles_per_sample_;
      v = level * settings_.amplitude *
          std::sin(2.0 * std::numbers::pi * (cycles - std::floor(cycles)));
    }
    out.push_back(static_cast<int16_t>(std::lround(v)));
  }
}

}  // namespace vela::platform
