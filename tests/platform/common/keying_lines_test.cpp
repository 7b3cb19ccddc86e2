// The station's register values on the lines the operator wired: key and PTT on DTR, RTS or
// nowhere, and RTS for the arming of capture only when it keys nothing.
#include "platform/common/keying_lines.hpp"

#include <gtest/gtest.h>

#include "platform/modem_control.hpp"

namespace vela::platform {
namespace {

TEST(KeyingLines, MapsKeyPttAndArmingToTheWiredLines) {
  using L = PortLine;
  constexpr uint8_t kPttUp = kMcrKeyUp | kMcrPtt;
  constexpr uint8_t kPttDown = kMcrKeyDown | kMcrPtt;
  struct Case {
    L key;
    L ptt;
    uint8_t in;
    uint8_t out;
  };
  const Case cases[] = {
      // Without a PTT line: the register as the station writes it.
      {L::dtr, L::none, kMcrKeyUp, 0x08},
      {L::dtr, L::none, kMcrKeyDown, 0x09},
      {L::dtr, L::none, kMcrArmed, 0x0A},
      // DTR keys, RTS is the PTT: arming capture must not key the transmitter.
      {L::dtr, L::rts, kMcrArmed, 0x08},
      {L::dtr, L::rts, kPttUp, 0x0A},
      {L::dtr, L::rts, kPttDown, 0x0B},
      // RTS keys, DTR is the PTT.
      {L::rts, L::dtr, kPttUp, 0x09},
      {L::rts, L::dtr, kPttDown, 0x0B},
      {L::rts, L::dtr, kMcrArmed, 0x08},
      // RTS keys without a PTT: arming does not key it either.
      {L::rts, L::none, kMcrArmed, 0x08},
      {L::rts, L::none, kMcrKeyDown, 0x0A},
      // Only the audio tone keys: no line moves for the key.
      {L::none, L::rts, kPttDown, 0x0A},
      {L::none, L::none, kMcrKeyDown, 0x08},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyingLines::map(c.in, c.key, c.ptt), c.out)
        << "key " << static_cast<int>(c.key) << " ptt " << static_cast<int>(c.ptt) << " in "
        << static_cast<int>(c.in);
  }
}

}  // namespace
}  // namespace vela::platform
