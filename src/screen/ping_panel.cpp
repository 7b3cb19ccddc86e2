// The pings panel, drawn from the lines the decoding thread leaves in the station.
#include "screen/ping_panel.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "screen/primitives.hpp"

namespace vela {

namespace {

constexpr int16_t kPremiereLigne = 10;
constexpr int16_t kDerniereLigne = 14;
constexpr size_t kLargeur = 77;  // columns 2 to 78: the last column would wrap

}  // namespace

std::string ligne_ping(const PingLu& ping) {
  char debut[40];
  // A speed that is not finite prints as 0; snprintf cuts the start to 39 characters, so an
  // oversized value cannot overrun the buffer.
  std::snprintf(debut, sizeof debut, "%02u:%02u:%02u %4.0f lpm  ", unsigned{ping.utc.ti_hour},
                unsigned{ping.utc.ti_min}, unsigned{ping.utc.ti_sec},
                std::isfinite(ping.lpm) ? ping.lpm : 0.0);
  std::string ligne = debut + ping.texte;
  if (ligne.size() > kLargeur) ligne.resize(kLargeur);
  return ligne;
}

void afpings(Station& s) {
  auto& c = s.dev.console;
  // The version is read before the lines are copied, so a ping added during the copy leaves the
  // counter ahead of version_affichee and the next afpings_nouveaux draws again.
  const uint32_t version = s.pings.version.load(std::memory_order_acquire);
  std::vector<std::string> lignes;
  {
    std::lock_guard<std::mutex> hold(s.pings.verrou);
    for (const PingLu& p : s.pings.lignes) lignes.push_back(ligne_ping(p));
  }
  s.pings.version_affichee = version;
  if (lignes.empty()) return;
  c.window(2, kPremiereLigne, 79, kDerniereLigne);
  // Clears only the panel's window, wiping rows left by earlier drawings.
  c.clrscr();
  int16_t rang = 1;
  for (const std::string& l : lignes) {
    // Positions are relative to the window: rang 1 is screen row 10.
    c.gotoxy(1, rang++);
    c.write(l);
  }
  plein_ecran(c);
}

void afpings_nouveaux(Station& s) {
  if (s.pings.version.load(std::memory_order_acquire) != s.pings.version_affichee) afpings(s);
}

}  // namespace vela
