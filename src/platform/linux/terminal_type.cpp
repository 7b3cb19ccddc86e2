// The terminal type check: TERM looked up in terminfo, then released, before the screen is
// taken.
#include "platform/linux/terminal_type.hpp"

#include <cstdint>
#include <cstdlib>

// term.h defines macros with common names (columns, lines...): it stays in this file.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace vela::platform::linux_dev {

namespace {

// terminfo gives null for an absent string capability and -1 for a name that is no string.
bool has_string(const char* name) {
  const char* value = ::tigetstr(name);
  return value != nullptr && value != reinterpret_cast<char*>(static_cast<intptr_t>(-1));
}

}  // namespace

std::string terminal_type_problem(int fd) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    return "la variable TERM n'est pas définie : lancer vela dans un terminal "
           "(TERM=xterm-256color par exemple).";
  }
  int error = 0;
  if (::setupterm(term, fd, &error) != OK) {
    return std::string("le type de terminal « ") + term +
           " » est inconnu : essayer TERM=xterm-256color.";
  }
  const bool drawable = has_string("cup") && has_string("clear");
  ::del_curterm(cur_term);
  if (!drawable) {
    return std::string("le terminal « ") + term +
           " » ne sait pas placer le curseur : lancer vela dans un terminal plein écran "
           "(TERM=xterm-256color par exemple).";
  }
  return {};
}

}  // namespace vela::platform::linux_dev
