// STUB: placeholder until its layer is built.
#include "schedule/transmit_window.hpp"

namespace vela {
void zz(Station&) {}
void testfin(Station&) {}
}  // namespace vela
