// The thread that reads pings during a real run: woken by the first change of a burst, it
// decodes the burst once it has ended, for the panel of the screen, and notes it in the pings
// log; between bursts it sleeps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/ping_log.hpp"
#include "app/recorder.hpp"
#include "platform/clock.hpp"
#include "receiver/ping_reading.hpp"
#include "station/station.hpp"

namespace vela::app {

class PingReader {
 public:
  // `log` may be null (no log could be opened), and `recorder` (nothing recorded): it names the
  // recording a ping is saved in, for the log. `lag`: how long after a change the receive line
  // may deliver it (the audio path's blocks and comparator); a burst counts as ended only once
  // its end is that far behind the clock, so that its last changes are never left out.
  PingReader(Station& station, platform::Clock& clock, std::unique_ptr<PingLog> log,
             platform::Nanos lag, Recorder* recorder = nullptr);
  // Stops and joins the thread; call before the station or the receive line go away.
  ~PingReader();
  PingReader(const PingReader&) = delete;
  PingReader& operator=(const PingReader&) = delete;

  // A sentence for after the run when the log failed; empty otherwise.
  std::string status() const;

 private:
  void run();

  Station& station_;
  platform::Clock& clock_;
  std::unique_ptr<PingLog> log_;
  platform::Nanos lag_;
  Recorder* recorder_;
  LecturePings lecture_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;  // under mutex_
  std::atomic<bool> log_failed_{false};
  std::thread thread_;
};

}  // namespace vela::app
