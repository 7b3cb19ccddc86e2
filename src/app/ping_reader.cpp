// The ping-reading thread of a real run.
#include "app/ping_reader.hpp"

#include <chrono>
#include <vector>

#include "platform/linux/utc_time.hpp"

namespace vela::app {

namespace {

constexpr std::chrono::milliseconds kStep{10};

}  // namespace

PingReader::PingReader(Station& station, platform::Clock& clock, std::unique_ptr<PingLog> log,
                       Recorder* recorder)
    : station_(station), clock_(clock), log_(std::move(log)), recorder_(recorder), thread_([this] {
        run();
      }) {}

PingReader::~PingReader() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::string PingReader::status() const {
  if (!log_failed_.load() || !log_) return {};
  return "journal des pings " + log_->path() + " : une écriture a échoué (disque plein ?)";
}

void PingReader::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A plain sleep, not the keyer's precise wait: 10 ms late or early changes nothing here, and
  // the thread must cost next to nothing at the menu.
  while (!wake_.wait_for(lock, kStep, [this] { return stop_; })) {
    lock.unlock();
    const auto stamp = platform::linux_dev::utc_now();
    const std::vector<SalveLue> lues = lecture_.suivre(station_, clock_.now(), stamp.time);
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
    lock.lock();
  }
}

}  // namespace vela::app
