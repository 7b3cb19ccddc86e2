// The slowed playback of the frozen sound: the sound of the last freeze's span, stretched dee
// times at its own pitch, played in slices of 10 ms with the keys and stop rules of the
// square-wave playback.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "station/station.hpp"

namespace vela {

// Slices of 10 ms: the unit of the position, of the bar and of the shift moves.
inline constexpr uint32_t kTranchesParSeconde = 100;
// At most this many slices (the newest), as many as the capture buffer has entries.
inline constexpr uint16_t kTranchesMax = 10000;

// The sound is stretched and played at the card's rate: Rubber Band's finer engine places the
// marks more closely at 48 kHz than at 8 or 16 kHz (bench_stretch).
inline constexpr uint32_t kRateRelecture = 48000;

struct SonGele {
  std::vector<float> echantillons;
  uint32_t rate = 0;      // kRateRelecture
  uint16_t tranches = 0;  // slices of rate / 100 samples, the last one maybe shorter
};

// The sound the receive line heard over the span of the last freeze, at kRateRelecture, its
// loudest sample brought to -3 dBFS so that a weak capture is heard as well as a strong one;
// nullopt when the source keeps no sound (the port's DSR line) or none of that span is kept any
// more.
std::optional<SonGele> son_du_gel(Station& s);

// Plays the slices from 0 on, each stretched dee times (TimeStretcher's bound above); dee 0
// plays nothing. Before each slice, a waiting key stops the playback (and is left waiting),
// a held left shift moves back 10 slices and a held right shift forward 10, redrawing the
// bar; a move to the end or back past the start ends it. A key also stops it between the
// pieces of 20 ms in which a slice is played.
void relire_son(Station& s, const SonGele& son);

}  // namespace vela
