// The ping-reading thread of a real run.
#include "app/ping_reader.hpp"

#include <chrono>
#include <vector>

#include "platform/linux/utc_time.hpp"

namespace vela::app {

namespace {

// Past the end of a burst before the step that reads it: the clocks of the sleep and of the
// change times are not the same one.
constexpr std::chrono::milliseconds kMarge{2};

}  // namespace

PingReader::PingReader(Station& station, platform::Clock& clock, std::unique_ptr<PingLog> log,
                       platform::Nanos lag, Recorder* recorder)
    : station_(station),
      clock_(clock),
      log_(std::move(log)),
      lag_(lag),
      recorder_(recorder),
      thread_([this] { run(); }) {}

PingReader::~PingReader() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  auto& reveil = station_.changements.reveil;
  reveil.fetch_add(1, std::memory_order_release);
  reveil.notify_all();
  thread_.join();
}

std::string PingReader::status() const {
  if (!log_failed_.load() || !log_) return {};
  return "journal des pings " + log_->path() + " : une écriture a échoué (disque plein ?)";
}

void PingReader::run() {
  auto& reveil = station_.changements.reveil;
  for (;;) {
    // Read before the step: a change written during it moves the value and the wait below
    // returns at once.
    const uint32_t vu = reveil.load(std::memory_order_acquire);
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (stop_) return;
    }
    const auto stamp = platform::linux_dev::utc_now();
    // Every change heard up to `lag_` ago has been delivered: the bursts are read up to there.
    const std::vector<SalveLue> lues = lecture_.suivre(station_, clock_.now() - lag_, stamp.time);
    if (!lues.empty() && log_) {
      // The pings just read belong to the span of the capture armed now.
      std::string recording;
      if (recorder_ != nullptr) {
        platform::Nanos span{0};
        {
          std::lock_guard<std::mutex> hold(station_.capture_lock);
          span = station_.arme_depuis;
        }
        recording = recorder_->recording_for(span);
      }
      for (const SalveLue& lue : lues) {
        if (!log_->write(ping_log_line(stamp.iso, lue, recording))) log_failed_.store(true);
      }
    }
    if (const auto fin = lecture_.fin_prevue()) {
      // A burst is open: the next step when it would end, whatever comes before (its changes
      // are taken then), so that its text shows just after its end without a wake-up per
      // change.
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, *fin + lag_ - clock_.now() + kMarge, [this] { return stop_; });
    } else {
      // Nothing open: asleep until the next change.
      reveil.wait(vu, std::memory_order_acquire);
    }
  }
}

}  // namespace vela::app
