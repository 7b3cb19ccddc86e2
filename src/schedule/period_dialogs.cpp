// STUB: placeholder until its layer is built.
#include "schedule/period_dialogs.hpp"

namespace vela {
void periode(Station&) {}
void hdb(Station&) {}
}  // namespace vela
