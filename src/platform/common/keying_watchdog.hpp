// A guard around the keying line: no key-down may outlast the limit given for it. Past the
// limit a thread of its own puts the key up, whatever the thread that keyed it is doing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/modem_control.hpp"
#include "platform/types.hpp"

namespace vela::platform {

class KeyingWatchdog : public ModemControl {
 public:
  // How long the key-down that starts now may last. Asked on the writing thread at each key-down
  // edge (a repeated key-down write does not restart the count), so it may read that thread's
  // state freely.
  using LimitSource = std::function<Nanos()>;

  KeyingWatchdog(ModemControl& line, LimitSource limit);
  // Stops the watching thread; the line stays as last written (its owner releases it).
  ~KeyingWatchdog() override;
  KeyingWatchdog(const KeyingWatchdog&) = delete;
  KeyingWatchdog& operator=(const KeyingWatchdog&) = delete;

  // Passes the value on to the line. After a cut, DTR stays dropped until the station itself
  // writes key up: a stalled sending that resumes cannot key the rest of its mark. The line
  // must take a write from the watching thread while one from the station is in progress (the
  // cut never waits for a blocked write).
  void write_mcr(uint8_t value) override;

  // Key-downs cut so far.
  uint32_t trips() const;
  // One sentence for the operator about the last cut (without its final stop), empty when
  // nothing was cut.
  std::string report() const;

 private:
  using SteadyClock = std::chrono::steady_clock;
  void watch();
  void cut(std::unique_lock<std::mutex>& lock);

  ModemControl& line_;
  LimitSource limit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool down_ = false;  // DTR as the station last wrote it
  bool cut_ = false;   // the key-down in progress was cut
  uint8_t last_ = kMcrKeyUp;
  Nanos limit_in_force_{0};
  std::optional<SteadyClock::time_point> deadline_;
  uint32_t trips_ = 0;
  std::string report_;
  std::thread thread_;  // last: started once everything it reads exists
};

}  // namespace vela::platform
