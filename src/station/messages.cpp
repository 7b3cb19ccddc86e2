// STUB: placeholder until its layer is built.
#include "station/messages.hpp"

namespace vela {
void ms(Station&, const char*) {}
void message_prompt(Station&) {}
bool message_key(Station&, char) { return false; }
}  // namespace vela
