// The key-down bound of the keying watchdog, from the speed model's iteration durations.
#include "morse/key_down_limit.hpp"

#include <algorithm>

#include "morse/speed.hpp"

namespace vela {

platform::Nanos duree_max_cle_baissee(uint32_t pt, uint32_t fact) {
  const platform::Nanos dot = std::min(duree_iterations(pt, fact), kLongestDot);
  return 3 * dot + kKeyDownMargin;
}

}  // namespace vela
