// The longest key-down the keyer can produce at a speed, plus a margin: the bound that the
// keying watchdog holds every key-down to.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/types.hpp"

namespace vela {

// Room left for the scheduler's lateness on top of the longest dash.
inline constexpr platform::Nanos kKeyDownMargin = std::chrono::milliseconds{500};

// A dash (3 dot-lengths of pt iterations at calibration fact) plus kKeyDownMargin. The dot is
// counted at most kLongestDot long, the most the speed keys allow, so a damaged pt cannot lift
// the bound.
platform::Nanos duree_max_cle_baissee(uint32_t pt, uint32_t fact);

}  // namespace vela
