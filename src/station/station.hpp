// A running station: its state, its settings, the devices it runs on, and the lock that gives the
// capture handler the exclusion of an interrupt handler.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/devices.hpp"
#include "station/pings.hpp"
#include "station/reglages.hpp"
#include "station/state.hpp"

namespace vela {

// A capture frozen, by the operator's key or by the start of a transmit window (the end of a
// receive period). Its span runs from the clearing and arming of the buffer to the freeze, in
// monotonic time: the sound of that span is what the frozen buffer heard.
struct Gel {
  enum class Cause : uint8_t { touche, periode };
  Cause cause = Cause::touche;
  platform::Nanos debut{0};
  platform::Nanos fin{0};
  uint32_t numero = 0;  // counts the freezes from 1; 0 before the first
  char periode = 0;     // the period choice at the freeze (StationState::e)
};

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
  // Guarded by capture_lock: when the buffer was last cleared and armed.
  platform::Nanos arme_depuis{0};
  // The last freeze, written by the main thread and read under gel_verrou by the threads that
  // save or play its sound; gel_signal is notified at every new freeze.
  std::mutex gel_verrou;
  std::condition_variable gel_signal;
  Gel dernier_gel;
  // The receive line's end notice as the title row shows it (null: none), so that the live
  // clock redraws the row only when the line's notice changes.
  const char* avis_fin_affiche = nullptr;
};

}  // namespace vela
