// STUB: placeholder until its layer is built.
#include "receiver/playback.hpp"

namespace vela {
void decode(Station&) {}
void affbuf(Station&, uint16_t) {}
}  // namespace vela
