// The key-down stretches of a text sent in Morse at a given dot length, from the station's own
// table: dots and dashes of 1 and 3 dots, gaps of 1, 3 and 7 dots.
#pragma once

#include <string_view>
#include <vector>

#include "platform/types.hpp"

namespace vela {

// The marks of `text` from time 0 on; characters without a code are left out, a run of blanks
// is one word gap. `length` receives the time from 0 to the end of the last mark.
std::vector<platform::Mark> morse_marks(std::string_view text, platform::Nanos dot,
                                        platform::Nanos* length = nullptr);

}  // namespace vela
