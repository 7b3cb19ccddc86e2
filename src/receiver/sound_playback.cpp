// The playback of the frozen sound: the span copied from the received sound, levelled, stretched
// slice by slice as it is played, and paced by the speaker.
#include "receiver/sound_playback.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <span>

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
  SonGele son;
  son.rate = s.dev.sound->rate();
  s.dev.sound->copy(gel.debut, gel.fin, son.echantillons);
  const uint32_t tranche = son.rate / kTranchesParSeconde;
  if (son.echantillons.empty() || tranche == 0) return std::nullopt;
  const size_t garde = size_t{kTranchesMax} * tranche;
  if (son.echantillons.size() > garde) {
    son.echantillons.erase(son.echantillons.begin(),
                           son.echantillons.end() - static_cast<std::ptrdiff_t>(garde));
  }
  son.tranches = static_cast<uint16_t>((son.echantillons.size() + tranche - 1) / tranche);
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
