// STUB: placeholder until its layer is built.
#include "screen/primitives.hpp"

namespace vela {
void PR(platform::Console&, int16_t, int16_t, const char*) {}
void ligne(platform::Console&, int16_t) {}
void cadre(platform::Console&, int16_t, int16_t, int16_t, int16_t) {}
void fenetre(platform::Console&, int16_t, int16_t, int16_t, int16_t, const char*) {}
}  // namespace vela
