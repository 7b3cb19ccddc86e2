// STUB: placeholder until its layer is built.
#include "morse/keyer.hpp"

namespace vela {
void blanc(Station&) {}
void point(Station&) {}
void trait(Station&) {}
void txx(Station&) {}
}  // namespace vela
