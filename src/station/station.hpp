// A running station: its state, its settings, the devices it runs on, and the lock that gives the
// capture handler the exclusion of an interrupt handler.
#pragma once

#include <mutex>

#include "platform/devices.hpp"
#include "station/pings.hpp"
#include "station/reglages.hpp"
#include "station/state.hpp"

namespace vela {

struct Station {
  explicit Station(platform::Devices devices) : dev(devices) {}
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  StationState st;
  // Set once at start, before the station runs.
  Reglages reglages;
  platform::Devices dev;
  // Held by the capture handler for each change and by every main-thread step that must not
  // interleave with it (clearing the buffer, arming, stopping).
  std::mutex capture_lock;
  // Guarded by capture_lock: true from the arming of capture to its stop. A change that a
  // receive-line thread delivers just after the stop finds it false and stores nothing, so a
  // stopped or frozen buffer never changes under the playback.
  bool capture_armed = false;
  // The reading of pings: change times from the capture handler, lines for the panel.
  TempsDesChangements changements;
  PingsLus pings;
};

}  // namespace vela
