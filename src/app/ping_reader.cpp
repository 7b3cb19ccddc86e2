// The ping-reading thread of a real run.
#include "app/ping_reader.hpp"

#include <chrono>

#include "platform/linux/utc_time.hpp"

namespace vela::app {

namespace {

constexpr std::chrono::milliseconds kStep{10};

}  // namespace

PingReader::PingReader(Station& station, platform::Clock& clock, std::unique_ptr<PingLog> log)
    : station_(station), clock_(clock), log_(std::move(log)), thread_([this] { run(); }) {}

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
    for (const SalveLue& lue : lecture_.suivre(station_, clock_.now(), stamp.time)) {
      if (log_ && !log_->write(ping_log_line(stamp.iso, lue, ""))) log_failed_.store(true);
    }
    lock.lock();
  }
}

}  // namespace vela::app
