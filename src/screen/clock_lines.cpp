// The date and time line of row 4 and the live clock, which rewrites the time with hundredths
// and the capture count in place.
#include "screen/clock_lines.hpp"

#include "screen/ping_panel.hpp"
#include "screen/primitives.hpp"
#include "screen/title_notices.hpp"

namespace vela {

// The four parts follow one another without positioning: the columns hold because every
// number has two digits and the year four.
void aftime(Station& s) {
  auto& c = s.dev.console;
  auto& st = s.st;
  plein_ecran(c);
  c.gotoxy(2, 4);
  st.auj = s.dev.clock.getdate();
  c.cprintf(" Date=%02d/%02d/%02d", static_cast<int>(st.auj.da_day),
            static_cast<int>(st.auj.da_mon), static_cast<int>(st.auj.da_year));
  st.maint = s.dev.clock.gettime();
  c.cprintf(" *** Heure=%02d:%02d:%02d", static_cast<int>(st.maint.ti_hour),
            static_cast<int>(st.maint.ti_min), static_cast<int>(st.maint.ti_sec));
  c.cprintf("     H D\x82part=%02d:%02d:%02d", static_cast<int>(st.dep.ti_hour),
            static_cast<int>(st.dep.ti_min), static_cast<int>(st.dep.ti_sec));
  c.cprintf(" *** H Stop=%02d:%02d:%02d ", static_cast<int>(st.fff.ti_hour),
            static_cast<int>(st.fff.ti_min), static_cast<int>(st.fff.ti_sec));
  plein_ecran(c);
}

// Overwrites in place, clearing nothing: the date line and the statistics line have put their
// fields in exactly these columns.
void aft(Station& s) {
  auto& c = s.dev.console;
  auto& st = s.st;
  c.window(29, 4, 40, 4);
  st.maint = s.dev.clock.gettime();
  c.cprintf("%02d:%02d:%02d:%02d", static_cast<int>(st.maint.ti_hour),
            static_cast<int>(st.maint.ti_min), static_cast<int>(st.maint.ti_sec),
            static_cast<int>(st.maint.ti_hund));
  c.window(64, 8, 70, 8);
  c.cprintf("%06u", static_cast<unsigned>(st.delta_ecr.load()));
  plein_ecran(c);
  // The end of a sound file shows while the station runs, not only after it.
  avis_titre_si_change(s);
  // A ping read since the last pass shows at once, wherever the station waits.
  afpings_nouveaux(s);
}

}  // namespace vela
