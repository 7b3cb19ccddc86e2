// The speed model: calibration of the factor, the playback divider, the speed steps, and the
// real duration of keyer iterations.
#pragma once

#include <cstdint>

#include "platform/types.hpp"
#include "station/station.hpp"

namespace vela {

// Counts the modelled clock reads of one second and sets fact to 1.5 times the count.
void calcul(Station& s);
// fact from a count of reads: count + count / 2.
uint32_t fact_from_count(uint32_t count);
// dec = (2 x fact) / 850 in 32 bits, kept in 16.
uint16_t dec_from_fact(uint32_t fact);
// The '+' and '-' steps of a tenth.
uint32_t plus_rapide(uint32_t pt);
uint32_t plus_lent(uint32_t pt, uint32_t fact);
// Real duration of a number of keyer iterations for a calibration factor.
platform::Nanos duree_iterations(uint64_t iterations, uint32_t fact);

}  // namespace vela
