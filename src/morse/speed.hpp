// The speed model: calibration of the factor, the playback divider, the speed steps, and the
// real duration of keyer iterations.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/clock.hpp"
#include "platform/types.hpp"
#include "station/station.hpp"

namespace vela {

// One keyer iteration lasts kDotAtNormalSpeed / fact, so the normal-speed dot (pt = fact) is
// 48 ms (25 words a minute) and the MS-speed dot (pt = fact / 8) 6 ms on every machine.
inline constexpr platform::Nanos kDotAtNormalSpeed = std::chrono::milliseconds{48};

// Each of the two waits of the calibration gives up after this many clock reads without a
// change of the seconds: 3 s worth of reads at the modelled read cost.
inline constexpr uint32_t kCalibrationReadLimit =
    static_cast<uint32_t>(std::chrono::seconds{3} / platform::kRtcReadCost);

// The factor a clock that reads in exactly kRtcReadCost gives (400 reads a second -> 600). It
// stands in when the calibration gives up, and when a duration is asked for with fact 0.
inline constexpr uint32_t kNominalFact =
    static_cast<uint32_t>(std::chrono::seconds{1} / platform::kRtcReadCost) * 3 / 2;

// The '-' step leaves a dot longer than this unchanged.
inline constexpr platform::Nanos kLongestDot = std::chrono::seconds{1};

// Counts the clock reads from one change of the seconds to the next (the read that sees the
// change counted); nullopt when a wait runs past kCalibrationReadLimit reads.
std::optional<uint32_t> compter_lectures(platform::Clock& clock);
// Sets fact to 1.5 times the count of compter_lectures, or to kNominalFact when the clock's
// seconds did not change in time.
void calcul(Station& s);
// fact from a count of reads: count + count / 2.
uint32_t fact_from_count(uint32_t count);
// dec = (2 x fact) / 850 in 32 bits, kept in 16.
uint16_t dec_from_fact(uint32_t fact);
// The '+' and '-' steps of a tenth. '-' leaves pt unchanged when the new dot would last longer
// than kLongestDot or would not fit 32 bits.
uint32_t plus_rapide(uint32_t pt);
uint32_t plus_lent(uint32_t pt, uint32_t fact);
// Real duration of a number of keyer iterations for a calibration factor, rounded down to the
// nanosecond (fact 0 counts as kNominalFact).
platform::Nanos duree_iterations(uint64_t iterations, uint32_t fact);

}  // namespace vela
