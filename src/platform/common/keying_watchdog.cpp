// The keying watchdog: the keying state is kept under one lock, never held across a write to
// the line, and a thread waits for the deadline of the key-down in progress, putting the key up
// itself when the deadline passes, even while the station's own write is blocked.
#include "platform/common/keying_watchdog.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/station_exit.hpp"

namespace vela::platform {

namespace {
constexpr uint8_t kDtr = 0x01;
// How often the idle watching thread looks for a deadline it was not told of (a key-down
// write still blocked below): often while the station sends, seldom once the key has rested
// for a while (a receive period, the menu), where each look would only be a wake-up. A first
// key-down after a rest whose write blocks is thus cut up to half a second past its limit by
// this thread; on a serial port the keying guard, which is told of it before the write, cuts it
// 30 ms past the limit whatever this thread does.
constexpr auto kLookPeriod = std::chrono::milliseconds{50};
constexpr auto kRestingLookPeriod = std::chrono::milliseconds{500};
constexpr auto kRestAfter = std::chrono::seconds{1};

std::string seconds_text(Nanos d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f",
                static_cast<double>(d.count()) / 1e9);  // decimal comma for French text
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == '.') *c = ',';
  }
  return text;
}
}  // namespace

KeyingWatchdog::KeyingWatchdog(ModemControl& line, LimitSource limit)
    : line_(line), limit_(std::move(limit)), thread_([this] { watch(); }) {}

KeyingWatchdog::~KeyingWatchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void KeyingWatchdog::write_mcr(uint8_t value) {
  const bool down = (value & kDtr) != 0;
  bool started = false;
  std::unique_lock lock(mutex_);
  if (down && !down_) {
    // The source reads the writer's own state: asked without the lock held.
    lock.unlock();
    // Bounded so that the deadline cannot overflow the steady clock.
    const Nanos limit = std::min<Nanos>(limit_(), std::chrono::hours{24});
    lock.lock();
    down_ = true;
    cut_ = false;
    limit_in_force_ = limit;
    deadline_ = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(limit);
    started = true;
  } else if (!down) {
    down_ = false;
    cut_ = false;
    deadline_.reset();
  }
  last_ = value;
  const uint8_t out = cut_ ? static_cast<uint8_t>(value & ~kDtr) : value;
  const uint32_t cuts_before = trips_;
  // The write itself may block (a stalled adapter, a slow trace): never with the lock held, so
  // that the watching thread can still cut meanwhile.
  lock.unlock();
  line_.write_mcr(out);
  // The watching thread hears of the new deadline only after the edge: woken before, it would
  // come (one priority step above the keyer) between the deadline and the ioctl. A write that
  // blocks is seen all the same, the thread looking at the deadline every kLookPeriod.
  if (started) wake_.notify_all();
  if ((out & kDtr) == 0) return;
  lock.lock();
  // A cut that came while this key-down was being written may have reached the line before
  // it: the line is put up again.
  if (trips_ == cuts_before || !cut_) return;
  const uint8_t up = static_cast<uint8_t>(last_ & ~kDtr);
  lock.unlock();
  line_.write_mcr(up);
}

uint32_t KeyingWatchdog::trips() const {
  std::lock_guard lock(mutex_);
  return trips_;
}

std::string KeyingWatchdog::report() const {
  std::lock_guard lock(mutex_);
  return report_;
}

void KeyingWatchdog::watch() {
  std::unique_lock lock(mutex_);
  // When this thread last saw a key-down in progress: kept here, so that the keying pays
  // nothing for it.
  SteadyClock::time_point keyed_at{};
  while (!stopping_) {
    if (!deadline_) {
      const bool resting = SteadyClock::now() - keyed_at >= kRestAfter;
      wake_.wait_for(lock, resting ? kRestingLookPeriod : kLookPeriod);
    } else if (SteadyClock::now() >= *deadline_) {
      cut(lock);
    } else {
      keyed_at = SteadyClock::now();
      // A copy: write_mcr may replace the deadline while this waits.
      const SteadyClock::time_point deadline = *deadline_;
      wake_.wait_until(lock, deadline);
    }
  }
}

void KeyingWatchdog::cut(std::unique_lock<std::mutex>& lock) {
  deadline_.reset();
  cut_ = true;
  ++trips_;
  std::string report = "sécurité de manipulation : la clé est restée baissée plus de " +
                       seconds_text(limit_in_force_) +
                       " s sans que la station la relâche ; l'émetteur a été relâché d'office";
  const uint8_t up = static_cast<uint8_t>(last_ & ~kDtr);
  // Written without the lock: the station's own write may be blocked below, and the cut must
  // not wait for it.
  lock.unlock();
  try {
    line_.write_mcr(up);
  } catch (const StationExit& failure) {
    report += " Le port n'a pas répondu : " + failure.message;
  } catch (const std::exception& failure) {
    report += std::string(" Le port n'a pas répondu : ") + failure.what();
  }
  lock.lock();
  report_ = std::move(report);
}

}  // namespace vela::platform
