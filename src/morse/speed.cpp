// STUB: placeholder until its layer is built.
#include "morse/speed.hpp"

namespace vela {
void calcul(Station& s) { s.st.fact = 600; }
uint32_t fact_from_count(uint32_t count) { return count + count / 2; }
uint16_t dec_from_fact(uint32_t fact) { return static_cast<uint16_t>((2 * fact) / 850); }
uint32_t plus_rapide(uint32_t pt) { return pt; }
uint32_t plus_lent(uint32_t pt, uint32_t) { return pt; }
platform::Nanos duree_iterations(uint64_t, uint32_t) { return platform::Nanos{0}; }
}  // namespace vela
