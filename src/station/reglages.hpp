// The operator's settings the station reads while it runs: the identity that fills the built-in
// messages, the transmitter's PTT framing, what the slowed playback plays, and the clock's
// health shown on the title row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.hpp"

namespace vela {

// Without a configuration these are the placeholders of the built-in messages.
struct Identite {
  std::string call = "QQ0QQ";      // the station's callsign
  std::string square = "ZZ";       // the two letters sent after "/" in the 'D' and 'X' calls
  std::string qra = "ZZ00A";       // the beacon's old-style five-character locator
  std::string locator = "AA00AA";  // the six-character Maidenhead locator
};

// The keys of the seven built-in messages, in the order of their templates.
inline constexpr std::array<char, 7> kTouchesModeles = {'T', 'A', 'E', 'D', 'X', 'B', 'M'};

// The built-in message of `touche` as a template: {call}, {square}, {qra} and {locator} stand
// for the identity.
std::string_view modele_par_defaut(char touche);

// The template with its fields filled. An empty field takes one "/" next to it along (the one
// before it, else the one after), so that no call ends in "/" and no locator pair starts with
// one. Empty with `erreur` set for a field it does not know or a "{" left open.
std::string developper(std::string_view modele, const Identite& id, std::string& erreur);

// What key '&' plays: the square wave rebuilt from the captured half-periods, or, for a sound
// source, the frozen sound itself stretched dee times at its own pitch.
enum class Relecture : uint8_t { carree, son };

struct Reglages {
  Identite identite;
  // The templates of the built-in messages, in the order of kTouchesModeles.
  std::array<std::string, kTouchesModeles.size()> modeles = [] {
    std::array<std::string, kTouchesModeles.size()> m;
    for (size_t i = 0; i < m.size(); ++i) m[i] = std::string(modele_par_defaut(kTouchesModeles[i]));
    return m;
  }();
  // When set, every sending raises the PTT line `ptt_avance` before its first element and drops
  // it `ptt_retard` after its last.
  bool ptt = false;
  platform::Nanos ptt_avance{0};
  platform::Nanos ptt_retard{0};
  Relecture relecture = Relecture::carree;
  // A short warning about the system clock for the title row (code page 437), empty when the
  // clock is good.
  std::string horloge;

  // The built-in message of `touche` with the identity filled in; nullopt for a key that has
  // none.
  std::optional<std::string> message(char touche) const;
};

}  // namespace vela
