// A running station: its state, the devices it runs on, and the lock that gives the capture
// handler the exclusion of an interrupt handler.
#pragma once

#include <mutex>

#include "platform/devices.hpp"
#include "station/state.hpp"

namespace vela {

struct Station {
  explicit Station(platform::Devices devices) : dev(devices) {}
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  StationState st;
  platform::Devices dev;
  // Held by the capture handler for each change and by every main-thread step that must not
  // interleave with it (clearing the buffer, arming, stopping).
  std::mutex capture_lock;
};

}  // namespace vela
