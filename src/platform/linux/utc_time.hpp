// The system clock's time in UTC, for stamping what the station reads and records.
#pragma once

#include <string>

#include "platform/types.hpp"

namespace vela::platform::linux_dev {

struct UtcStamp {
  TimeOfDay time;   // hours, minutes, seconds and hundredths
  std::string iso;  // "2026-12-12T18:42:07Z"
};

UtcStamp utc_now();

}  // namespace vela::platform::linux_dev
