// Turns the message into the element string, upper-casing the message in place.
#pragma once

#include "station/station.hpp"

namespace vela {

// Upper case of one character, 'a' to 'z' only.
char maj(char c);
void conversion(Station& s);

}  // namespace vela
