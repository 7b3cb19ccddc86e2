// UTC from the system clock, through gmtime_r.
#include "platform/linux/utc_time.hpp"

#include <chrono>
#include <ctime>

namespace vela::platform::linux_dev {

UtcStamp utc_now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Hundredths come from the milliseconds within the second: 1234 ms gives 234, then 23.
  const auto hundredths =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 /
      10;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  UtcStamp stamp;
  stamp.time = TimeOfDay{static_cast<uint8_t>(tm.tm_min), static_cast<uint8_t>(tm.tm_hour),
                         static_cast<uint8_t>(hundredths), static_cast<uint8_t>(tm.tm_sec)};
  char iso[32];
  // The ISO text is formatted from the same broken-down time, so both fields agree to the second.
  std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &tm);
  stamp.iso = iso;
  return stamp;
}

}  // namespace vela::platform::linux_dev
