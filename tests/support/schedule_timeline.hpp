// Helpers for the schedule tests: entering the dialogs with typed keys, running the station
// through virtual time, and the timelines of its transmit state and of the keying line.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/modem_control.hpp"
#include "schedule/period_dialogs.hpp"
#include "schedule/transmit_window.hpp"
#include "support/sim_station.hpp"

namespace vela::testing {

using namespace std::chrono_literals;
using platform::Nanos;
using platform::TimeOfDay;

inline TimeOfDay hms(int h, int m, int s) {
  return TimeOfDay{static_cast<uint8_t>(m), static_cast<uint8_t>(h), 0, static_cast<uint8_t>(s)};
}

inline std::string texte(const TimeOfDay& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.ti_hour, t.ti_min, t.ti_sec);
  return buf;
}

inline Nanos depuis_minuit(const TimeOfDay& t) {
  return std::chrono::hours{t.ti_hour} + std::chrono::minutes{t.ti_min} +
         std::chrono::seconds{t.ti_sec};
}

// Virtual time at which a station whose clock read `debut` at virtual 0 shows `heure`; a time
// of day earlier than `debut` is on the next day.
inline Nanos instant(const TimeOfDay& debut, const TimeOfDay& heure) {
  Nanos t = depuis_minuit(heure) - depuis_minuit(debut);
  if (t < 0ns) t += 24h;
  return t;
}

// Types each line (with its Enter) at its own moment, `pas` apart from `premier` on, so that
// each lands after the prompt it answers.
inline Nanos taper_lignes(SimStation& s, Nanos premier, const std::vector<std::string>& lignes,
                          Nanos pas = 100ms) {
  Nanos t = premier;
  for (const auto& l : lignes) {
    s.sim.keyboard.type_at(t, l + "\r");
    t += pas;
  }
  return t;
}

// Runs the period dialog and the start-time dialog with typed answers, then computes the end
// of the window, as the start-time key does.
inline void programmer(SimStation& s, char choix, const TimeOfDay& depart) {
  const Nanos t = s.sim.clock.now();
  s.sim.keyboard.type_at(t + 10ms, std::string(1, choix));
  periode(s.station);
  taper_lignes(s, s.sim.clock.now() + 10ms,
               {std::to_string(depart.ti_hour), std::to_string(depart.ti_min),
                std::to_string(depart.ti_sec)});
  hdb(s.station);
  zz(s.station);
}

// Loads a one-dot message at the MS speed, repeated back to back, as a message typed at the
// schedule keys' prompt leaves it.
inline void message_ms(SimStation& s) {
  std::snprintf(s.st.string, sizeof s.st.string, "E");
  std::snprintf(s.st.strang, sizeof s.st.strang, "1");
  s.st.repet = 1;
  s.st.pause = 0;
  s.st.pt = 75;  // an eighth of a typical calibration factor
}

struct Intervalle {
  Nanos debut;
  Nanos fin;
};

// One sample of the station's transmit state.
struct Echantillon {
  Nanos quand;
  int16_t dpdt;
  uint16_t enregistre;
  bool capture_armee;
  uint16_t delta_ecr;
  TimeOfDay dep;
  TimeOfDay fff;
};

// Samples the transmit state every `pas` of virtual time, from now on.
class Releve {
 public:
  explicit Releve(SimStation& s, Nanos pas = 5ms) : s_(s), pas_(pas) {
    planifier(s.sim.clock.now());
  }

  const std::vector<Echantillon>& echantillons() const { return *echantillons_; }

  // The intervals in which dpdt was 1: from the first sample at 1 to the first sample at 0.
  std::vector<Intervalle> emission() const {
    std::vector<Intervalle> r;
    bool dedans = false;
    for (const auto& e : *echantillons_) {
      if (!dedans && e.dpdt == 1) r.push_back({e.quand, e.quand});
      if (dedans && e.dpdt != 1) r.back().fin = e.quand;
      dedans = e.dpdt == 1;
    }
    if (dedans) r.back().fin = echantillons_->back().quand;
    return r;
  }

  // The last sample taken at or before `t`.
  const Echantillon& a(Nanos t) const {
    const Echantillon* last = &echantillons_->front();
    for (const auto& e : *echantillons_) {
      if (e.quand > t) break;
      last = &e;
    }
    return *last;
  }

 private:
  void planifier(Nanos t) {
    // The events may outlive this object inside the clock: they hold the samples by a shared
    // pointer and stop when the object is gone.
    std::weak_ptr<std::vector<Echantillon>> w = echantillons_;
    s_.sim.clock.at(t, [this, w, t] {
      if (w.expired()) return;
      const auto& st = s_.st;
      echantillons_->push_back(
          {t, st.dpdt, st.enregistre, s_.sim.rx.armed(), st.delta_ecr.load(), st.dep, st.fff});
      planifier(t + pas_);
    });
  }

  SimStation& s_;
  Nanos pas_;
  std::shared_ptr<std::vector<Echantillon>> echantillons_ =
      std::make_shared<std::vector<Echantillon>>();
};

// The key-down intervals of the keying line, from the recorded modem-control writes.
inline std::vector<Intervalle> manipulation(const SimStation& s) {
  std::vector<Intervalle> r;
  bool bas = false;
  for (const auto& w : s.sim.port.writes()) {
    const bool b = (w.value & platform::kMcrKeyDown & ~platform::kMcrKeyUp) != 0;  // DTR
    if (b && !bas) r.push_back({w.when, w.when});
    if (!b && bas) r.back().fin = w.when;
    bas = b;
  }
  return r;
}

}  // namespace vela::testing
