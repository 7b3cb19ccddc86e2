// The modem-control register on DTR and RTS: line levels per value, only changed lines
// touched, a failing device turned into the operator's sentence, and the key left up.
#include "platform/linux/serial_modem_control.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/modem_control.hpp"
#include "platform/station_exit.hpp"
#include "support/serial_fake_io.hpp"

namespace vela::platform::linux_dev {
namespace {

using testing::FakeSerialIo;
using testing::SerialCall;

constexpr int kBoth = kLineDtr | kLineRts;

struct WriteCase {
  const char* name;
  std::vector<uint8_t> writes;
  int lines_after;                // DTR/RTS levels after the last write
  std::vector<SerialCall> calls;  // every ioctl, in order
};

TEST(SerialModemControl, DrivesOnlyTheLinesThatChange) {
  const std::vector<WriteCase> cases = {
      {"first write sets both lines", {kMcrKeyUp}, 0, {{'C', kBoth}}},
      {"first key down", {kMcrKeyDown}, kLineDtr, {{'C', kLineRts}, {'S', kLineDtr}}},
      {"key down from key up", {kMcrKeyUp, kMcrKeyDown}, kLineDtr, {{'C', kBoth}, {'S', kLineDtr}}},
      {"armed from key up", {kMcrKeyUp, kMcrArmed}, kLineRts, {{'C', kBoth}, {'S', kLineRts}}},
      {"key down after arming drops RTS",
       {kMcrKeyUp, kMcrArmed, kMcrKeyDown},
       kLineDtr,
       {{'C', kBoth}, {'S', kLineRts}, {'C', kLineRts}, {'S', kLineDtr}}},
      {"repeated writes cost nothing",
       {kMcrKeyUp, kMcrKeyDown, kMcrKeyDown, kMcrKeyUp, kMcrKeyUp},
       0,
       {{'C', kBoth}, {'S', kLineDtr}, {'C', kLineDtr}}},
      {"OUT2 alone has no line", {kMcrKeyUp, 0x00, kMcrKeyUp}, 0, {{'C', kBoth}}},
      {"both lines at once", {kMcrKeyUp, 0x0B}, kBoth, {{'C', kBoth}, {'S', kBoth}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSerialIo io;
    io.lines = kBoth;  // as the kernel's open leaves them
    {
      SerialModemControl control(io, "/dev/ttyUSB0");
      for (uint8_t v : c.writes) control.write_mcr(v);
      EXPECT_EQ(io.lines, c.lines_after);
      EXPECT_EQ(io.calls, c.calls);
    }
    // Destroying it leaves the key up, whatever the last value was.
    EXPECT_EQ(io.lines, 0);
  }
}

TEST(SerialModemControl, DeviceErrorStopsTheStationWithASentenceNamingThePort) {
  FakeSerialIo io;
  SerialModemControl control(io, "/dev/ttyUSB3");
  control.write_mcr(kMcrKeyUp);
  io.fail_sets_with = EIO;  // the USB adapter was pulled
  try {
    control.write_mcr(kMcrKeyDown);
    FAIL() << "no StationExit";
  } catch (const StationExit& e) {
    EXPECT_EQ(e.status, kExitDeviceError);
    EXPECT_NE(e.message.find("/dev/ttyUSB3"), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("débranché"), std::string::npos) << e.message;
  }
  // After the failed raise it tried to leave the key up.
  ASSERT_FALSE(io.calls.empty());
  EXPECT_EQ(io.calls.back(), (SerialCall{'C', kBoth}));

  // Once the device answers again, the state is not trusted: both lines are written.
  io.fail_sets_with = 0;
  io.lines = kBoth;
  io.calls.clear();
  control.write_mcr(kMcrKeyDown);
  EXPECT_EQ(io.lines, kLineDtr);
  EXPECT_EQ(io.calls, (std::vector<SerialCall>{{'C', kLineRts}, {'S', kLineDtr}}));
}

TEST(SerialModemControl, FailingClearIsReportedToo) {
  FakeSerialIo io;
  SerialModemControl control(io, "/dev/ttyS0");
  control.write_mcr(kMcrKeyDown);
  io.fail_clears_with = ENOTTY;
  try {
    control.write_mcr(kMcrKeyUp);
    FAIL() << "no StationExit";
  } catch (const StationExit& e) {
    EXPECT_EQ(e.status, kExitDeviceError);
    EXPECT_NE(e.message.find("/dev/ttyS0"), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("DTR"), std::string::npos) << e.message;
  }
}

}  // namespace
}  // namespace vela::platform::linux_dev
