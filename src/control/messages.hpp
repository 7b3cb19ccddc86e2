// The messages: built-in texts, the settings each message key sets, the word prompt `ms` and
// the whole-line message prompt of the schedule keys.
#pragma once

#include "station/station.hpp"

namespace vela {

// Handles message keys 'A', 'B', 'D', 'E', 'F', 'G', 'H', 'M', 'T', 'X' and 'Z'.
// Returns false for any other key.
bool message_key(Station& s, char key);
// Shows the prompt st in the dialog area and reads one word into the message.
void ms(Station& s, const char* st);
// The "MESSAGE=" prompt of keys 'I' and 'P': runs only while the message is empty.
void message_prompt(Station& s);

}  // namespace vela
