// The playback of the frozen sound: the span copied from the received sound, levelled, stretched
// slice by slice as it is played, and paced by the speaker.
#include "receiver/sound_playback.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <span>

#include "platform/dsp/sound_at_rate.hpp"
#include "platform/dsp/stretched_blocks.hpp"
#include "screen/receiver_lines.hpp"

namespace vela {

namespace {

constexpr uint16_t kShiftStep = 10;
constexpr float kPeak = 0.7f;        // -3 dBFS
constexpr float kGainMax = 1000.0f;  // 60 dB: enough for a card's quiet input, not for silence
// The speaker is handed the stretched sound in pieces this long, so a key stops even a slice
// that dee makes long.
constexpr uint32_t kPiecesParSeconde = 50;

// The span is cut out of the capture wherever the freeze fell, often inside a mark: faded in
// and out over 5 ms, its ends are not heard as clicks, and the stretcher does not ring on them
// (at 48 kHz a tone cut off comes out up to 4 dB louder than itself, past full scale).
constexpr uint32_t kFonduParSeconde = 200;

void adoucir_bords(std::vector<float>& son, uint32_t rate) {
  const size_t n = std::min<size_t>(rate / kFonduParSeconde, son.size() / 2);
  for (size_t k = 0; k < n; ++k) {
    const auto g = static_cast<float>(
        0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(k) / static_cast<double>(n)));
    son[k] *= g;
    son[son.size() - 1 - k] *= g;
  }
}

void niveler(std::vector<float>& son) {
  float crete = 0;
  for (float v : son) crete = std::max(crete, std::fabs(v));
  if (crete <= 0) return;
  const float gain = std::min(kPeak / crete, kGainMax);
  for (float& v : son) v *= gain;
}

}  // namespace

std::optional<SonGele> son_du_gel(Station& s) {
  if (s.dev.sound == nullptr) return std::nullopt;
  Gel gel;
  {
    std::lock_guard lock(s.gel_verrou);
    gel = s.dernier_gel;
  }
  const uint32_t rate = s.dev.sound->rate();
  std::vector<float> capte;
  s.dev.sound->copy(gel.debut, gel.fin, capte);
  const uint32_t tranche = rate / kTranchesParSeconde;
  if (capte.empty() || tranche == 0) return std::nullopt;
  const size_t garde = size_t{kTranchesMax} * tranche;
  const std::span<const float> gardes =
      std::span<const float>(capte).last(std::min(garde, capte.size()));
  SonGele son;
  son.rate = kRateRelecture;
  son.echantillons = platform::sound_at_rate(gardes, rate, kRateRelecture);
  if (son.echantillons.empty()) return std::nullopt;
  const uint32_t tranche_jouee = kRateRelecture / kTranchesParSeconde;
  son.tranches = static_cast<uint16_t>(std::min<size_t>(
      kTranchesMax, (son.echantillons.size() + tranche_jouee - 1) / tranche_jouee));
  adoucir_bords(son.echantillons, son.rate);
  niveler(son.echantillons);
  return son;
}

void relire_son(Station& s, const SonGele& son) {
  auto& st = s.st;
  auto& kb = s.dev.keyboard;
  auto& hp = s.dev.speaker;
  const uint16_t nbt = son.tranches;
  const uint16_t dee = st.dee;
  // dee 0 plays nothing: the slices run by at once, as in the square-wave playback.
  std::optional<platform::StretchedBlocks> blocs;
  if (dee > 0) blocs.emplace(son.echantillons, son.rate, son.rate / kTranchesParSeconde, dee);
  const size_t piece = std::max<uint32_t>(1, son.rate / kPiecesParSeconde);
  std::vector<float> etire;

  hp.begin_playback();
  for (uint16_t l = 0; l < nbt; ++l) {
    // The key that stops the playback is left waiting for the caller to discard.
    if (kb.kbhit()) l = nbt;
    const platform::Shifts held = kb.shifts();
    if (held.left) {
      l = static_cast<uint16_t>(l - kShiftStep);
      affbuf(s, l, nbt);
    }
    if (held.right) {
      l = static_cast<uint16_t>(l + kShiftStep);
      affbuf(s, l, nbt);
    }
    if (l < nbt && blocs) {
      etire.clear();
      blocs->stretched(l, etire);
      const std::span<const float> tout(etire);
      for (size_t k = 0; k < tout.size(); k += piece) {
        hp.play_sound(tout.subspan(k, std::min(piece, tout.size() - k)), son.rate);
        if (kb.kbhit()) break;
      }
    }
  }
  hp.end_playback();
}

}  // namespace vela
