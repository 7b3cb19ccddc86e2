// What the reading of pings shares between the receive line's thread, the thread that decodes
// and the main thread: the times of the latest changes of the receive line, and the last pings
// read, for the panel of the main screen.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/types.hpp"

namespace vela {

// The monotonic times of the latest changes, written by the capture handler (one writer, under
// the capture lock) and read by the decoding thread. The capture entries are 16-bit (at most
// 27 ms): a word gap does not fit them, the times here keep it.
struct TempsDesChangements {
  static constexpr size_t kTaille = size_t{1} << 15;  // 16 s of a 1000 Hz tone's crossings
  std::array<std::atomic<int64_t>, kTaille> ns{};
  std::atomic<uint64_t> ecrits{0};  // changes written since the start
  // Moves after every change (and when the reader is told to stop), so that the reader can
  // sleep on it (wait/notify) while no burst is open instead of looking every few ms.
  std::atomic<uint32_t> reveil{0};
};

// One ping read, as the panel shows it.
struct PingLu {
  platform::TimeOfDay utc{};  // when it ended
  double lpm = 0;             // letters a minute
  std::string texte;
};

// The last pings read, newest last; `version` moves at every new one so that the screen redraws
// the panel only then.
struct PingsLus {
  static constexpr size_t kLignes = 5;
  std::mutex verrou;
  std::deque<PingLu> lignes;         // under verrou
  std::atomic<uint32_t> version{0};  // moves after each new line
  uint32_t version_affichee = 0;     // main thread only
};

}  // namespace vela
