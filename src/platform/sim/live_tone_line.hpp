// A simulated receive line on the real clock, for running the station without a serial port:
// a thread plays bursts of a keyed tone (Morse of a fixed text) as receive-line changes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "platform/line_dispatch.hpp"

namespace vela::platform::sim {

struct ToneBurstScript {
  std::string text = "QQ1QQ QQ0QQ 26 26";
  double tone_hz = 1000.0;
  // One dot: 6 ms is 1000 letters a minute (ten dot-lengths per letter with its gaps).
  Nanos dot = std::chrono::milliseconds{6};
  Nanos first_burst = std::chrono::seconds{2};
  Nanos burst_every = std::chrono::seconds{5};
};

// The changes of one burst, as times from its start: while the key is down the line changes
// at every half-period of the tone, an even number of times, so that it ends at rest. Dots
// and dashes are 1 and 3 dots long, with 1 dot between elements, 3 between letters and 7
// between words. Characters without a code are left out.
std::vector<Nanos> burst_changes(const ToneBurstScript& script);

class LiveToneLine : public LineDispatch {
 public:
  explicit LiveToneLine(Clock& clock, ToneBurstScript script = {});
  ~LiveToneLine() override;
  LiveToneLine(const LiveToneLine&) = delete;
  LiveToneLine& operator=(const LiveToneLine&) = delete;

  // Changes raised so far (delivered or not).
  uint64_t changes_raised() const { return raised_.load(); }

 private:
  void run(Nanos start);
  // Sleeps until `deadline` on the clock; false when the line is being destroyed.
  bool sleep_until(Nanos deadline);

  Clock& clock_;
  ToneBurstScript script_;
  std::vector<Nanos> burst_;
  std::atomic<uint64_t> raised_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vela::platform::sim
