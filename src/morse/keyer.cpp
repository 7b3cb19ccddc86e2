// The element keyer: silences, dots and dashes on the keying line, each edge at an absolute
// deadline counted in keyer iterations from the start of the sending.
#include "morse/keyer.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

#include "morse/speed.hpp"
#include "platform/modem_control.hpp"

namespace vela {

namespace {

// The time base of one sending: every edge lands at anchor + duree_iterations(elapsed), with
// `elapsed` the keyer iterations since the anchor, so rounding never accumulates over a message.
struct Cadence {
  platform::Nanos anchor;
  uint64_t elapsed = 0;
  uint8_t ptt = 0;               // kMcrPtt while the PTT line is up, added to every write
  platform::Nanos fin_marque{};  // when the last mark's key-up was written
  std::optional<platform::Nanos> baisse_ptt;  // when the PTT line is due to drop
};

Cadence ancrer(Station& s) {
  return Cadence{s.dev.clock.now(), 0, 0, {}, std::nullopt};
}

platform::Nanos maintenant_planifie(Station& s, const Cadence& c) {
  return c.anchor + duree_iterations(c.elapsed, s.st.fact);
}

// The PTT line goes up the lead time before the first key-down of a sending: the whole rest of
// the sending moves on by the lead, so its rhythm is untouched.
void lever_ptt(Station& s, Cadence& c) {
  c.ptt = platform::kMcrPtt;
  s.dev.port.write_mcr(platform::kMcrKeyUp | c.ptt);
  c.anchor += s.reglages.ptt_avance;
  s.dev.clock.wait_until(maintenant_planifie(s, c));
}

// ... and down the tail time after the last key-up, inside the closing silence when the tail
// is shorter than it, so that the silence keeps its length either way.
void baisser_ptt(Station& s, Cadence& c) {
  s.dev.clock.wait_until(*c.baisse_ptt);
  c.ptt = 0;
  c.baisse_ptt.reset();
  s.dev.port.write_mcr(platform::kMcrKeyUp);
}

void attendre_iterations(Station& s, Cadence& c, uint64_t iterations) {
  c.elapsed += iterations;
  const platform::Nanos since_anchor = duree_iterations(c.elapsed, s.st.fact);
  // Saturates instead of overflowing for a dot length no key can set.
  const platform::Nanos deadline =
      c.anchor.count() > 0 && since_anchor > platform::Nanos::max() - c.anchor
          ? platform::Nanos::max()
          : c.anchor + since_anchor;
  if (c.baisse_ptt && *c.baisse_ptt <= deadline) baisser_ptt(s, c);
  s.dev.clock.wait_until(deadline);
  // A machine that stalled the station for more than a dot would otherwise fire every missed
  // edge at once, as marks and gaps of no length: the rest of the sending moves on by the delay
  // instead, so its characters stay readable. Ordinary lateness (well under a dot) is not
  // touched, and the schedule stays anchored.
  const platform::Nanos late = s.dev.clock.now() - deadline;
  if (deadline != platform::Nanos::max() && late > duree_iterations(s.st.pt, s.st.fact)) {
    c.anchor += late;
  }
}

void blanc(Station& s, Cadence& c) {
  const uint32_t pt = s.st.pt;
  if (pt == 0) return;
  s.dev.port.write_mcr(platform::kMcrKeyUp | c.ptt);
  attendre_iterations(s, c, pt);
}

// A mark of `dots` dot-lengths, then the two key-up writes that open the following silence.
void marque(Station& s, Cadence& c, uint64_t dots) {
  const uint32_t pt = s.st.pt;
  if (pt != 0) {
    if (s.reglages.ptt && c.ptt == 0) lever_ptt(s, c);
    s.dev.port.write_mcr(platform::kMcrKeyDown | c.ptt);
    try {
      attendre_iterations(s, c, dots * pt);
    } catch (...) {
      // The station is stopping in the middle of a mark: never leave the transmitter keyed.
      try {
        s.dev.port.write_mcr(platform::kMcrKeyUp);
      } catch (...) {
        // The port itself failed; its owner releases the line when it closes it.
      }
      throw;
    }
  }
  s.dev.port.write_mcr(platform::kMcrKeyUp | c.ptt);
  c.fin_marque = maintenant_planifie(s, c);
  s.dev.port.write_mcr(platform::kMcrKeyUp | c.ptt);
}

// A dot or a dash on its own is a whole sending: framed by the PTT like one.
void element_seul(Station& s, uint64_t dots) {
  Cadence c = ancrer(s);
  marque(s, c, dots);
  if (c.ptt != 0) {
    c.baisse_ptt = c.fin_marque + s.reglages.ptt_retard;
    baisser_ptt(s, c);
  }
}

}  // namespace

void blanc(Station& s) {
  Cadence c = ancrer(s);
  blanc(s, c);
}

void point(Station& s) {
  element_seul(s, 1);
}

void trait(Station& s) {
  element_seul(s, 3);
}

void txx(Station& s) {
  const char* strang = s.st.strang;
  // The element string always ends in a NUL; the bound only keeps a damaged one in its array.
  const size_t length = static_cast<size_t>(
      std::find(std::begin(s.st.strang), std::end(s.st.strang), '\0') - std::begin(s.st.strang));
  size_t derniere_marque = length;  // none
  for (size_t m = 0; m < length; ++m) {
    if (strang[m] == '1' || strang[m] == '2') derniere_marque = m;
  }
  Cadence c = ancrer(s);
  try {
    for (size_t m = 0; m < length; ++m) {
      // A waiting key cuts the sending after the element in progress: only the closing
      // character (the final gap) is still sent, and the key stays in the buffer for the caller.
      if (s.dev.keyboard.kbhit()) m = length - 1;
      if (c.ptt != 0 && m > derniere_marque && !c.baisse_ptt) {
        c.baisse_ptt = c.fin_marque + s.reglages.ptt_retard;
      }
      blanc(s, c);
      switch (strang[m]) {
        case '1':
          marque(s, c, 1);
          break;
        case '2':
          marque(s, c, 3);
          break;
        case ' ':
          blanc(s, c);
          blanc(s, c);
          break;
        default:
          break;
      }
    }
    if (c.ptt != 0) {
      if (!c.baisse_ptt) c.baisse_ptt = c.fin_marque + s.reglages.ptt_retard;
      baisser_ptt(s, c);
    }
  } catch (...) {
    // Stopping in the middle of a sending: the transmitter never stays on the air.
    if (c.ptt != 0) {
      try {
        s.dev.port.write_mcr(platform::kMcrKeyUp);
      } catch (...) {
        // The port itself failed; its owner releases the lines when it closes it.
      }
    }
    throw;
  }
}

}  // namespace vela
