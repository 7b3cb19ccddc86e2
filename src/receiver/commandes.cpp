// The receiver's command keys: each carries out one key of the command menu on the capture,
// the smoothing and the playback, and leaves the conversion and redraw to the menu.
#include "receiver/commandes.hpp"

#include "receiver/capture_buffer.hpp"
#include "receiver/playback.hpp"
#include "receiver/smoothing.hpp"
#include "screen/key_waits.hpp"

namespace vela {

namespace {

constexpr uint16_t kDeeCeiling = 1000;

}  // namespace

void touche_lecture(Station& s) {
  s.st.dpdt = 0;
  geler(s, Gel::Cause::touche);
  decode(s);
}

void touche_effacer(Station& s) {
  s.st.dpdt = 0;
  razdelta(s);
}

void touche_lissage(Station& s) {
  lissage(s);
  kbb(s);
}

void touche_dee_plus(Station& s) {
  ++s.st.dee;
  kbb(s);
}

void touche_dee_moins(Station& s) {
  // Going down past 0 wraps to 65535, which is brought back to 1: from 0 the next step is 1.
  --s.st.dee;
  if (s.st.dee > kDeeCeiling) s.st.dee = 1;
  kbb(s);
}

}  // namespace vela
