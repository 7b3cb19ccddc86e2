// The speed model: the calibration against the clock-seconds service, the playback divider,
// the '+' and '-' steps, and the real duration of keyer iterations.
#include "morse/speed.hpp"

#include <limits>

namespace vela {

namespace {

// Reads the seconds until they differ from `seconds`, counting every read; false when
// kCalibrationReadLimit reads pass without a change.
bool attendre_changement(platform::Clock& clock, uint8_t& seconds, uint32_t& reads) {
  const uint8_t j = seconds;
  for (uint32_t n = 0; n < kCalibrationReadLimit; ++n) {
    seconds = clock.read_rtc_seconds();
    ++reads;
    if (seconds != j) return true;
  }
  return false;
}

}  // namespace

std::optional<uint32_t> compter_lectures(platform::Clock& clock) {
  uint8_t seconds = clock.read_rtc_seconds();
  uint32_t ignored = 0;
  // The count starts right after a change of the seconds, so it spans one whole second.
  if (!attendre_changement(clock, seconds, ignored)) return std::nullopt;
  uint32_t count = 0;
  if (!attendre_changement(clock, seconds, count)) return std::nullopt;
  return count;
}

void calcul(Station& s) {
  const std::optional<uint32_t> count = compter_lectures(s.dev.clock);
  s.st.fact = count ? fact_from_count(*count) : kNominalFact;
}

uint32_t fact_from_count(uint32_t count) {
  return count + count / 2;
}

uint16_t dec_from_fact(uint32_t fact) {
  const uint32_t doubled = fact * 2u;  // wraps modulo 2^32
  return static_cast<uint16_t>(doubled / 850u);
}

uint32_t plus_rapide(uint32_t pt) {
  return pt - pt / 10;
}

uint32_t plus_lent(uint32_t pt, uint32_t fact) {
  const uint64_t longer = uint64_t{pt} + pt / 10;
  if (longer > std::numeric_limits<uint32_t>::max()) return pt;
  if (duree_iterations(longer, fact) > kLongestDot) return pt;
  return static_cast<uint32_t>(longer);
}

platform::Nanos duree_iterations(uint64_t iterations, uint32_t fact) {
  const uint64_t divisor = fact == 0 ? kNominalFact : fact;
  const uint64_t per_dot = static_cast<uint64_t>(kDotAtNormalSpeed.count());
  // floor(iterations * per_dot / divisor) without a 128-bit product: the remainder part is
  // below divisor * per_dot < 2^32 * 2^26, and the quotient part is checked for overflow.
  const uint64_t whole = iterations / divisor;
  const uint64_t rest = iterations % divisor;
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (whole > (kMax - per_dot) / per_dot) return platform::Nanos::max();
  const uint64_t ns = whole * per_dot + rest * per_dot / divisor;
  return platform::Nanos{static_cast<int64_t>(ns)};
}

}  // namespace vela
