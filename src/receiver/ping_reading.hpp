// The reading of pings while capture is armed: the changes of the receive line are grouped in
// bursts, each burst is decoded as soon as it has ended, and its text goes to the panel.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types.hpp"
#include "receiver/morse_decoder.hpp"
#include "station/station.hpp"

namespace vela {

// A burst ends when no change has come for this long: longer than the word gap of a ping sent
// at 700 letters a minute and above, short enough for the text to show within 0.1 s of its end.
inline constexpr platform::Nanos kFinDeSalve = std::chrono::milliseconds{70};
// Fewer changes than this are a click, not a ping.
inline constexpr size_t kChangementsMinimum = 8;

// One burst read, for the panel and the log.
struct SalveLue {
  platform::TimeOfDay utc{};
  double duree_s = 0;  // first change to last
  DecodedBurst lecture;
};

class LecturePings {
 public:
  // One step, a few times a second or more, from the thread that decodes: takes the changes
  // written since the last step, decodes every burst that has ended by `maintenant` (the
  // clock of the change times) and puts its text at the end of the panel. Returns the bursts
  // read with a text, stamped `utc`.
  std::vector<SalveLue> suivre(Station& s, platform::Nanos maintenant, platform::TimeOfDay utc);
  // When the burst being read ends if no change comes before (the time to take the next step
  // at, on the clock of the change times); nothing while no burst is open.
  std::optional<platform::Nanos> fin_prevue() const;

 private:
  void fermer(Station& s, platform::TimeOfDay utc, std::vector<SalveLue>& lues);

  uint64_t lus_ = 0;             // changes taken so far
  std::vector<double> salve_;    // times (s) of the burst's changes
  platform::Nanos derniere_{0};  // time of the burst's last change
};

// The panel's lines, newest last: "HH:MM:SS LLLL lpm  TEXT".
void ajouter_ping(PingsLus& pings, const PingLu& ligne);

}  // namespace vela
