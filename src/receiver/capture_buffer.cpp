// The capture buffer's life: clear and arm, freeze, and the number of entries worked on.
// The clear holds the capture lock until capture is armed again, so no change is half-kept.
#include "receiver/capture_buffer.hpp"

#include <mutex>

#include "receiver/capture.hpp"

namespace vela {

void razdelta(Station& s) {
  auto& st = s.st;
  // A change arriving during the clear waits for the lock and is stored after the re-arming,
  // at entry 0: never at a stale index, never into a half-cleared buffer.
  std::lock_guard<std::mutex> hold(s.capture_lock);
  for (auto& entry : st.delta_t) entry.store(0, std::memory_order_relaxed);
  st.lisse = 0;
  st.delta_ecr.store(0, std::memory_order_relaxed);
  st.mx.store(0, std::memory_order_relaxed);
  st.enregistre = 0;
  s.arme_depuis = s.dev.clock.now();
  enableRS_verrouille(s);
}

void geler(Station& s, Gel::Cause cause) {
  if (s.st.enregistre != 0) return;
  s.st.enregistre = 1;
  disableRS(s);
  Gel gel{cause, {}, s.dev.clock.now(), 0, s.st.e};
  {
    std::lock_guard<std::mutex> hold(s.capture_lock);
    gel.debut = s.arme_depuis;
  }
  {
    std::lock_guard<std::mutex> hold(s.gel_verrou);
    gel.numero = s.dernier_gel.numero + 1;
    s.dernier_gel = gel;
  }
  s.gel_signal.notify_all();
}

void fixer_ee(Station& s) {
  auto& st = s.st;
  st.ee = st.mx.load(std::memory_order_acquire) == 1 ? kCaptureEntries
                                                     : st.delta_ecr.load(std::memory_order_acquire);
  if (st.ee == 0) st.ee = 1;
}

void degeler(Station& s) {
  if (s.st.enregistre == 1) razdelta(s);
}

}  // namespace vela
