// Start-up, the main loop with its transmit cycle, and the key that opens the menu.
#include "control/main_loop.hpp"

#include <algorithm>
#include <exception>

#include "control/menu.hpp"
#include "morse/keyer.hpp"
#include "morse/speed.hpp"
#include "platform/station_exit.hpp"
#include "receiver/capture.hpp"
#include "receiver/capture_buffer.hpp"
#include "schedule/transmit_window.hpp"
#include "screen/clock_lines.hpp"
#include "screen/key_waits.hpp"
#include "screen/main_screen.hpp"

namespace vela {

void demarrage(Station& s) {
  auto& c = s.dev.console;
  c.clrscr();
  c.textcolor(14);
  c.textbackground(1);
  aff(s);
  // The screen is shown before the calibration, which reads no key for a second or two: the
  // operator sees it at once, with fact, dee and dec still at 0.
  c.present();
  s.dev.port.write_mcr(platform::kMcrKeyUp);
  s.dev.speaker.gate_off();
  s.st.sVecRS = s.dev.rx.vector();
  razdelta(s);
  calcul(s);
  s.st.dee = 5;
  // The playback divides by dec: a calibration too small for a divider of 1 still plays.
  s.st.dec = std::max<uint16_t>(1, dec_from_fact(s.st.fact));
}

void kbb1(Station& s) {
  if (!s.dev.keyboard.kbhit()) return;
  kbb(s);
  menu(s);
}

void emission(Station& s) {
  auto& st = s.st;
  const bool schedule_active = static_cast<uint16_t>(st.perio * st.hdebu) != 0;
  if (schedule_active) {
    testfin(s);
    if (st.dpdt == 1) {
      kbb1(s);
      aft(s);
      txx(s);
    } else {
      // Hold until the station's own period begins, refreshing the clock and polling the
      // keyboard; the message goes out at the next attempt.
      while (st.dpdt == 0) {
        const platform::TimeOfDay fin = st.fff;
        testfin(s);
        aft(s);
        kbb1(s);
        // A pass that moved the window on is not paced: each test moves it by two periods,
        // and catching up with a start far back must not eat into the station's own period.
        const bool deplacee = fin.ti_hour != st.fff.ti_hour || fin.ti_min != st.fff.ti_min ||
                              fin.ti_sec != st.fff.ti_sec;
        if (st.dpdt == 0 && !deplacee) s.dev.keyboard.idle();
      }
    }
    return;
  }
  // The row is chosen before the keyboard poll: a command given at a menu reached from here
  // takes effect from the next attempt on.
  const bool sends = st.dpdt == 1;
  aft(s);
  kbb1(s);
  if (sends) {
    txx(s);
  } else {
    // Nothing goes out: pace the attempt like any waiting loop, so that a cycle repeating
    // without a pause (sending switched off at a menu reached during it) does not spin.
    s.dev.keyboard.idle();
  }
}

// The key goes up, capture stops and the speaker falls silent, whatever ended the run.
static void mise_au_repos(Station& s) {
  try {
    disableRS(s);
  } catch (...) {
    // A port that already failed cannot do more; its owner releases it when it closes it.
  }
  try {
    s.dev.speaker.gate_off();
  } catch (...) {
  }
}

int run_station(Station& s, std::string* message) {
  int status = 0;
  try {
    demarrage(s);
    for (;;) {
      blanc(s);
      menu(s);
      do {
        emission(s);
        if (static_cast<uint32_t>(s.st.pause * s.st.pt) != 0) {
          s.dev.clock.sleep(static_cast<uint16_t>(s.st.pause));
        }
      } while (static_cast<uint32_t>(s.st.repet * s.st.pt) != 0);
    }
  } catch (const platform::StationExit& exit) {
    status = exit.status;
    if (message) *message = exit.message;
  } catch (const std::exception& error) {
    status = 2;
    if (message) *message = error.what();
  }
  mise_au_repos(s);
  return status;
}

}  // namespace vela
