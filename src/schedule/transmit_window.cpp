// The transmit window: `zz` puts the end of the window one period after its start, `testfin`
// compares the time of day with the window, holds or releases sending and rolls the window on.
#include "schedule/transmit_window.hpp"

#include <cstdint>

#include "receiver/capture_buffer.hpp"
#include "screen/clock_lines.hpp"

namespace vela {

namespace {

using platform::TimeOfDay;

// Brings seconds and minutes below 60 and the hour to 24 at most. Hour 24 stays 24: it
// stands for 0 h of the next day while the current hour is 23.
void retenue(TimeOfDay& t) {
  while (t.ti_sec >= 60) {
    t.ti_sec = static_cast<uint8_t>(t.ti_sec - 60);
    t.ti_min = static_cast<uint8_t>(t.ti_min + 1);
  }
  while (t.ti_min >= 60) {
    t.ti_min = static_cast<uint8_t>(t.ti_min - 60);
    t.ti_hour = static_cast<uint8_t>(t.ti_hour + 1);
  }
  while (t.ti_hour > 24) t.ti_hour = static_cast<uint8_t>(t.ti_hour - 24);
}

int secondes_dans_heure(const TimeOfDay& t) {
  return t.ti_min * 60 + t.ti_sec;
}

// Times are ordered by hour, then by seconds into the hour; hundredths play no part.
bool plus_tard(const TimeOfDay& a, const TimeOfDay& b) {
  if (a.ti_hour != b.ti_hour) return a.ti_hour > b.ti_hour;
  return secondes_dans_heure(a) > secondes_dans_heure(b);
}

// The window bounds carry no hundredths: copy only hour, minute and second.
void copier_hms(TimeOfDay& vers, const TimeOfDay& de) {
  vers.ti_hour = de.ti_hour;
  vers.ti_min = de.ti_min;
  vers.ti_sec = de.ti_sec;
}

// Around midnight a bound just after 0 h counts as hour 24 while it is still 23 h, and as
// hour 0 again once the new day has begun.
void ajuster_minuit(uint8_t heure_courante, uint8_t& heure_borne) {
  if (heure_courante == 23 && heure_borne == 0) {
    heure_borne = 24;
  } else if (heure_courante == 0 && heure_borne >= 24) {
    heure_borne = 0;
  }
}

}  // namespace

void zz(Station& s) {
  auto& st = s.st;
  const auto plus = [](uint8_t v, int n) { return static_cast<uint8_t>(v + n); };
  switch (st.e) {
    case '1':
      st.fff.ti_min = plus(st.dep.ti_min, 1);
      break;
    case '2':
      st.fff.ti_min = plus(st.dep.ti_min, 2);
      break;
    case '3':
      st.fff.ti_min = plus(st.dep.ti_min, 2);
      st.fff.ti_sec = plus(st.dep.ti_sec, 30);
      break;
    case '4':
      st.fff.ti_min = plus(st.dep.ti_min, 5);
      break;
    case '5':
      st.fff.ti_sec = plus(st.dep.ti_sec, 30);
      break;
    case '6':
      st.fff.ti_sec = plus(st.dep.ti_sec, 10);
      break;
    default:
      break;
  }
  retenue(st.fff);
  aftime(s);
}

void testfin(Station& s) {
  auto& st = s.st;
  st.maint = s.dev.clock.gettime();
  retenue(st.fff);
  while (st.dep.ti_hour > 24) st.dep.ti_hour = static_cast<uint8_t>(st.dep.ti_hour - 24);

  const uint8_t heure = st.maint.ti_hour;
  ajuster_minuit(heure, st.dep.ti_hour);
  ajuster_minuit(heure, st.fff.ti_hour);

  const bool dedans = !plus_tard(st.dep, st.maint) && plus_tard(st.fff, st.maint);
  if (dedans) {
    if (st.dpdt == 0) aftime(s);
    st.dpdt = 1;
    // The buffer then holds the last receive period, for playback while the station sends.
    if (st.enregistre == 0) geler(s, Gel::Cause::periode);
    return;
  }

  if (st.enregistre == 1) razdelta(s);
  st.dpdt = 0;
  if (plus_tard(st.maint, st.fff)) {
    // The other station's period lies between the old end and the new start.
    copier_hms(st.dep, st.fff);
    zz(s);
    copier_hms(st.dep, st.fff);
    zz(s);
    aft(s);
  }
}

}  // namespace vela
