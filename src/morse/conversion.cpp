// STUB: placeholder until its layer is built.
#include "morse/conversion.hpp"

namespace vela {
void conversion(Station&) {}
}  // namespace vela
