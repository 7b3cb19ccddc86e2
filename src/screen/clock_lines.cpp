// STUB: placeholder until its layer is built.
#include "screen/clock_lines.hpp"

namespace vela {
void aftime(Station&) {}
void aft(Station&) {}
}  // namespace vela
