// Bursts from the change times of the receive line, decoded when they end.
#include "receiver/ping_reading.hpp"

#include <algorithm>
#include <chrono>

namespace vela {

namespace {

double secondes(platform::Nanos t) {
  return std::chrono::duration<double>(t).count();
}

// A text of unreadable characters only says nothing to the operator.
bool lisible(const std::string& texte) {
  return std::any_of(texte.begin(), texte.end(), [](char c) { return c != '_' && c != ' '; });
}

}  // namespace

void ajouter_ping(PingsLus& pings, const PingLu& ligne) {
  {
    std::lock_guard<std::mutex> hold(pings.verrou);
    pings.lignes.push_back(ligne);
    while (pings.lignes.size() > PingsLus::kLignes) pings.lignes.pop_front();
  }
  pings.version.fetch_add(1, std::memory_order_release);
}

std::vector<SalveLue> LecturePings::suivre(Station& s, platform::Nanos maintenant,
                                           platform::TimeOfDay utc) {
  std::vector<SalveLue> lues;
  auto& temps = s.changements;
  const uint64_t ecrits = temps.ecrits.load(std::memory_order_acquire);
  // Changes overwritten before they were taken: the burst they belonged to is lost, the next
  // one starts afresh.
  if (ecrits - lus_ > TempsDesChangements::kTaille) {
    salve_.clear();
    lus_ = ecrits - TempsDesChangements::kTaille;
  }
  for (; lus_ < ecrits; ++lus_) {
    const platform::Nanos t{
        temps.ns[lus_ % TempsDesChangements::kTaille].load(std::memory_order_relaxed)};
    if (!salve_.empty() && t - derniere_ >= kFinDeSalve) fermer(s, utc, lues);
    salve_.push_back(secondes(t));
    derniere_ = t;
  }
  if (!salve_.empty() && maintenant - derniere_ >= kFinDeSalve) fermer(s, utc, lues);
  return lues;
}

std::optional<platform::Nanos> LecturePings::fin_prevue() const {
  if (salve_.empty()) return std::nullopt;
  return derniere_ + kFinDeSalve;
}

void LecturePings::fermer(Station& s, platform::TimeOfDay utc, std::vector<SalveLue>& lues) {
  if (salve_.size() >= kChangementsMinimum) {
    SalveLue lue;
    lue.utc = utc;
    lue.duree_s = salve_.back() - salve_.front();
    lue.lecture = decode_change_times(salve_);
    if (lisible(lue.lecture.text)) {
      ajouter_ping(s.pings, PingLu{utc, lue.lecture.lpm, lue.lecture.text});
      lues.push_back(std::move(lue));
    }
  }
  salve_.clear();
}

}  // namespace vela
