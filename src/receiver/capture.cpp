// The capture handler of the receive line and the arming and stopping of its interrupt.
// The handler runs on whatever thread delivers the changes, under the station's capture lock.
#include "receiver/capture.hpp"

#include <mutex>

#include "platform/modem_control.hpp"

namespace vela {

namespace {

constexpr uint8_t kModemStatusInterrupt = 0x08;

}  // namespace

void itRS(Station& s, const platform::LineChange& change) {
  // Another status line alone (CTS, RI, CD): nothing to echo, nothing to time.
  if (!change.dsr_changed) return;
  auto& st = s.st;
  s.dev.speaker.echo_flip(change.when);
  const uint16_t newcpt = change.count;
  uint16_t index = st.delta_ecr.load(std::memory_order_relaxed);
  // The index is below 10000 whenever the handler runs; should it not be, entry 0 is written
  // rather than anything past the buffer.
  if (index >= kCaptureEntries) index = 0;
  // The count falls as time passes: the interval is the old count minus the new, modulo 2^16.
  st.delta_t[index].store(static_cast<uint16_t>(st.oldcpt - newcpt), std::memory_order_relaxed);
  ++index;
  if (index >= kCaptureEntries) {
    index = 0;
    st.mx.store(1, std::memory_order_relaxed);
  }
  st.delta_ecr.store(index, std::memory_order_release);
  st.oldcpt = newcpt;
  // The change's time for the reading of pings, which needs the gaps the 16-bit entries lose.
  auto& temps = s.changements;
  const uint64_t n = temps.ecrits.load(std::memory_order_relaxed);
  temps.ns[n % TempsDesChangements::kTaille].store(change.when.count(), std::memory_order_relaxed);
  temps.ecrits.store(n + 1, std::memory_order_release);
  // Wakes the reader when it sleeps; without a sleeper this is only an atomic load.
  temps.reveil.fetch_add(1, std::memory_order_release);
  temps.reveil.notify_one();
}

void enableRS_verrouille(Station& s) {
  s.dev.keyboard.ignore_break_keys();
  Station* station = &s;
  s.dev.rx.set_vector([station](const platform::LineChange& change) {
    std::lock_guard<std::mutex> hold(station->capture_lock);
    if (station->capture_armed) itRS(*station, change);
  });
  s.dev.rx.set_interrupt_enable(kModemStatusInterrupt);
  s.dev.port.write_mcr(platform::kMcrArmed);
  s.dev.rx.set_irq_masked(false);
  s.capture_armed = true;
}

void enableRS(Station& s) {
  std::lock_guard<std::mutex> hold(s.capture_lock);
  enableRS_verrouille(s);
}

void disableRS(Station& s) {
  {
    // From here on a change still in flight on the receive line's thread stores nothing. The
    // device calls come after the lock is released, so a receive line that waits for its
    // thread while it stops cannot wait for a thread that waits for this lock.
    std::lock_guard<std::mutex> hold(s.capture_lock);
    s.capture_armed = false;
  }
  s.dev.rx.set_interrupt_enable(0x00);
  s.dev.rx.set_irq_masked(true);
  s.dev.rx.set_vector(s.st.sVecRS);
  s.dev.port.write_mcr(platform::kMcrKeyUp);
}

}  // namespace vela
