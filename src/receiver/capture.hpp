// The capture handler of the receive line and the arming and stopping of its interrupt.
// The handler runs under the station's capture lock, on whatever thread delivers the changes.
#pragma once

// Lock order: capture_lock first. A receive line calls the vector without holding its own
// locks, and its arming calls (made under capture_lock) never wait for its delivering thread.

#include "platform/receive_line.hpp"
#include "station/station.hpp"

namespace vela {

// One receive-line interrupt: echo the change on the speaker and store the timer steps since
// the previous change. The caller holds s.capture_lock.
void itRS(Station& s, const platform::LineChange& change);
// Arms capture: break keys ignored, handler installed, modem-status interrupt on, RTS up.
void enableRS(Station& s);
// Stops capture: interrupt off and masked, the start-up handler back, key up. Once it returns
// no change is stored any more.
void disableRS(Station& s);

// enableRS for a caller that already holds s.capture_lock (the buffer clear).
void enableRS_verrouille(Station& s);

}  // namespace vela
