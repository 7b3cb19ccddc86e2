// STUB: placeholder until its layer is built.
#include "screen/main_screen.hpp"

namespace vela {
void aff(Station&) {}
void afm(Station&) {}
void afmsg(Station&) {}
}  // namespace vela
