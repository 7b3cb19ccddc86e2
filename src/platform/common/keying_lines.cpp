// The mapping of the station's register values to the key and PTT lines of the port.
#include "platform/common/keying_lines.hpp"

namespace vela::platform {

namespace {

constexpr uint8_t kDtr = 0x01;
constexpr uint8_t kRts = 0x02;

uint8_t bit_of(PortLine line) {
  switch (line) {
    case PortLine::dtr:
      return kDtr;
    case PortLine::rts:
      return kRts;
    case PortLine::none:
      break;
  }
  return 0;
}

}  // namespace

uint8_t KeyingLines::map(uint8_t value, PortLine key, PortLine ptt) {
  uint8_t out = value & static_cast<uint8_t>(~(kDtr | kRts | kMcrPtt));
  if ((value & kDtr) != 0) out |= bit_of(key);
  if ((value & kMcrPtt) != 0) out |= bit_of(ptt);
  if ((value & kRts) != 0 && ptt == PortLine::none && key != PortLine::rts) out |= kRts;
  return out;
}

void KeyingLines::write_mcr(uint8_t value) {
  port_.write_mcr(map(value, key_, ptt_));
}

}  // namespace vela::platform
