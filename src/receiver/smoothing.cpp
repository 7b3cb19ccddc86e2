// One smoothing pass over the capture buffer and the statistics.
// Entries are read and written whole (atomic 16-bit), since capture may still be armed.
#include "receiver/smoothing.hpp"

#include "screen/receiver_lines.hpp"

namespace vela {

namespace {

constexpr uint16_t kClipLead = 4;

uint16_t lire(const StationState& st, uint32_t index) {
  return st.delta_t[index].load(std::memory_order_relaxed);
}

void ecrire(StationState& st, uint32_t index, uint16_t value) {
  st.delta_t[index].store(value, std::memory_order_relaxed);
}

}  // namespace

void statistiques(StationState& st) {
  st.min = lire(st, 0);
  st.max = 0;
  uint32_t somme = 0;
  for (uint32_t l = 0; l < st.ee; ++l) {
    const uint16_t v = lire(st, l);
    if (v > st.max) st.max = v;
    if (v < st.min) st.min = v;
    somme += v;
  }
  // With no entry worked on (ee 0: key 'L' before the first playback) the mean of nothing is
  // kept at 0 rather than divided by zero.
  st.moy = st.ee == 0 ? 0 : somme / st.ee;
}

void lissage(Station& s) {
  auto& st = s.st;
  for (uint32_t l = 0; l < st.ee; ++l) {
    // The clip runs four entries ahead of the average, and never past the last entry.
    const uint32_t ahead = l + kClipLead;
    if (ahead < kCaptureEntries && lire(st, ahead) > kEcretage) ecrire(st, ahead, kEcretage);
    // A full buffer has no entry after 9999: the last entry is averaged with itself, so it
    // keeps its value.
    const uint16_t next = l + 1 < kCaptureEntries ? lire(st, l + 1) : lire(st, l);
    const auto pair = static_cast<uint16_t>(lire(st, l) + next);
    ecrire(st, l, l + 1 < kCaptureEntries ? static_cast<uint16_t>(pair >> 1) : next);
  }
  statistiques(st);
  ++st.lisse;
  lecture(s);
}

}  // namespace vela
