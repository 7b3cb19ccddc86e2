// The slowed playback of the frozen capture, with shift-key navigation and the position bar.
// Timing goes through the speaker: each countdown step stands for dec timer steps.
#include "receiver/playback.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "receiver/capture_buffer.hpp"
#include "receiver/smoothing.hpp"
#include "receiver/sound_playback.hpp"
#include "screen/primitives.hpp"
#include "screen/receiver_lines.hpp"

namespace vela {

namespace {

constexpr uint16_t kFirstPlayPasses = 3;
constexpr uint16_t kShiftStep = 10;

// The first playback after a clear caps every entry, the first four included, and takes the
// statistics of the capped entries.
void ecreter(StationState& st) {
  for (uint32_t l = 0; l < st.ee; ++l) {
    if (st.delta_t[l].load(std::memory_order_relaxed) > kEcretage) {
      st.delta_t[l].store(kEcretage, std::memory_order_relaxed);
    }
  }
  statistiques(st);
}

}  // namespace

void decode(Station& s) {
  auto& st = s.st;
  auto& kb = s.dev.keyboard;
  auto& hp = s.dev.speaker;
  fixer_ee(s);
  if (st.lisse == 0) {
    for (uint16_t pass = 0; pass < kFirstPlayPasses; ++pass) lissage(s);
    ecreter(st);
  }
  lecture(s);
  // With playback = audio and a sound source, the frozen sound itself is played; without sound
  // for the span (the DSR line, or a span no longer kept) the square wave is.
  std::optional<SonGele> son;
  if (s.reglages.relecture == Relecture::son) son = son_du_gel(s);
  affbuf(s, 0, son ? son->tranches : st.ee);
  fenetre(s.dev.console, 10, 2, 14, 79,
          "D\x82"
          "placement dans le buffer par SHIFT_DROIT (avancer) SHIFT_GAUCHE (reculer)");

  if (son) {
    relire_son(s, *son);
    return;
  }

  // A divider of 0 (a calibration too small) would divide by zero: it plays as 1.
  const uint16_t dec = st.dec == 0 ? 1 : st.dec;
  hp.begin_playback();
  for (uint16_t l = 0; l < st.ee; ++l) {
    // The key that stops the playback is left waiting for the caller to discard.
    if (kb.kbhit()) l = st.ee;
    const platform::Shifts held = kb.shifts();
    if (held.left) {
      l = static_cast<uint16_t>(l - kShiftStep);
      affbuf(s, l);
    }
    if (held.right) {
      l = static_cast<uint16_t>(l + kShiftStep);
      affbuf(s, l);
    }
    if (l < st.ee) {
      const uint16_t v = st.delta_t[l].load(std::memory_order_relaxed);
      const uint16_t m = static_cast<uint16_t>(v / dec);
      for (uint16_t dcc = 0; dcc < st.dee; ++dcc) {
        hp.wait_steps(uint32_t{m} * dec);
        if (v > st.min) hp.flip();
      }
    }
  }
  hp.end_playback();
}

}  // namespace vela
