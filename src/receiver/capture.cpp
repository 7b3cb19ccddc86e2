// STUB: placeholder until its layer is built.
#include "receiver/capture.hpp"

namespace vela {
void itRS(Station&, const platform::LineChange&) {}
void enableRS(Station&) {}
void disableRS(Station&) {}
}  // namespace vela
