// A keying write that blocks below the watchdog (an adapter whose ioctl stalls): the watchdog
// still cuts the key-down at its limit, while the station's own write is stuck, and the line
// stays up when that write finally returns.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/common/keying_watchdog.hpp"
#include "platform/linux/serial_modem_control.hpp"
#include "support/serial_fake_io.hpp"

namespace vela::platform::linux_dev {
namespace {

using namespace std::chrono_literals;

TEST(KeyingStall, AStalledKeyDownIoctlIsCutAtTheLimitAndStaysCut) {
  testing::FakeSerialIo io;
  SerialModemControl control(io, "/dev/ttyUSB0");
  KeyingWatchdog watchdog(control, [] { return Nanos{50ms}; });
  watchdog.write_mcr(kMcrKeyUp);
  io.stall_sets();
  // The station keys: DTR goes up, then the ioctl does not return.
  std::thread station([&] { watchdog.write_mcr(kMcrKeyDown); });
  io.wait_stalled();
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while ((io.levels() & kLineDtr) != 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(1ms);
  }
  const bool cut_while_stalled = (io.levels() & kLineDtr) == 0;
  io.release_stall();
  station.join();
  EXPECT_TRUE(cut_while_stalled) << "the cut waited for the stalled write";
  EXPECT_EQ(watchdog.trips(), 1u);
  // The stalled write returning does not put the key down again.
  EXPECT_EQ(io.levels() & kLineDtr, 0);
  // The station's next key-down after its key up keys normally.
  watchdog.write_mcr(kMcrKeyUp);
  watchdog.write_mcr(kMcrKeyDown);
  EXPECT_NE(io.levels() & kLineDtr, 0);
  watchdog.write_mcr(kMcrKeyUp);
}

}  // namespace
}  // namespace vela::platform::linux_dev
