// The capture handler of the receive line and the arming and stopping of its interrupt.
#pragma once

#include "platform/receive_line.hpp"
#include "station/station.hpp"

namespace vela {

// One receive-line interrupt. The caller holds s.capture_lock.
void itRS(Station& s, const platform::LineChange& change);
void enableRS(Station& s);
void disableRS(Station& s);

}  // namespace vela
