// Turns the message into the element string, upper-casing the message in place.
#pragma once

#include "station/station.hpp"

namespace vela {

void conversion(Station& s);

}  // namespace vela
