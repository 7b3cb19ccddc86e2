// STUB: placeholder until its layer is built.
#include "receiver/smoothing.hpp"

namespace vela {
void lissage(Station&) {}
void lecture(Station&) {}
}  // namespace vela
