// STUB: placeholder until its layer is built.
#include "receiver/capture_buffer.hpp"

namespace vela {
void razdelta(Station&) {}
void geler(Station&) {}
void fixer_ee(Station&) {}
}  // namespace vela
