// Fuzz target: any message bytes (with or without a terminator) through the conversion into the
// element string.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "morse/conversion.hpp"
#include "platform/sim/sim_devices.hpp"
#include "station/station.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vela::platform::sim::SimDevices sim;
  static vela::Station s(sim.devices());
  constexpr size_t kMessage = sizeof s.st.string;
  constexpr size_t kElements = sizeof s.st.strang;

  // A full message array without a terminator is allowed: the conversion stops at its end.
  std::memset(s.st.string, 0, kMessage);
  std::memcpy(s.st.string, data, size < kMessage ? size : kMessage);
  const size_t message_length = strnlen(s.st.string, kMessage);
  std::memset(s.st.strang, 'x', kElements);
  vela::conversion(s);

  // The element string: terminated inside its array, only dots, dashes and gaps, one leading
  // gap per message character and a closing gap.
  const size_t length = strnlen(s.st.strang, kElements);
  if (length >= kElements) std::abort();
  if (length < message_length + 1 || s.st.strang[0] != ' ' || s.st.strang[length - 1] != ' ') {
    std::abort();
  }
  for (size_t i = 0; i < length; ++i) {
    const char c = s.st.strang[i];
    if (c != '1' && c != '2' && c != ' ') std::abort();
  }
  // The message was upper-cased in place and kept its length.
  if (strnlen(s.st.string, kMessage) != message_length) std::abort();
  for (size_t i = 0; i < message_length; ++i) {
    if (s.st.string[i] >= 'a' && s.st.string[i] <= 'z') std::abort();
  }
  return 0;
}
