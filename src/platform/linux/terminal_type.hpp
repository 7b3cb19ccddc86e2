// Whether the terminal type named by TERM can show the station's screen at all.
#pragma once

#include <string>

namespace vela::platform::linux_dev {

// One sentence saying why the terminal type in TERM cannot show the screen (unset, unknown to
// terminfo, or unable to place the cursor and clear the screen, as "dumb"), or an empty
// string when it can. `fd` is the terminal the screen would go to.
std::string terminal_type_problem(int fd);

}  // namespace vela::platform::linux_dev
