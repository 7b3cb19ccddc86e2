// A station keying on the real clock and the serial keying line: a termination signal in the
// middle of a mark ends the sending at once and leaves the transmitter keyed up.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "morse/keyer.hpp"
#include "morse/speed.hpp"
#include "platform/linux/linux_clock.hpp"
#include "platform/linux/serial_modem_control.hpp"
#include "platform/linux/stop_request.hpp"
#include "platform/sim/sim_devices.hpp"
#include "platform/station_exit.hpp"
#include "station/station.hpp"
#include "support/serial_fake_io.hpp"

namespace vela::platform::linux_dev {
namespace {

TEST(KeyingStop, SigtermDuringAMarkStopsTheSendingWithTheKeyUp) {
  struct Guard {
    ~Guard() { clear_stop_request(); }
  } guard;
  testing::FakeSerialIo io;
  LinuxClock clock;
  SerialModemControl control(io, "/dev/ttyUSB0");
  // Only the clock and the keying line are real here; the keyboard never has a key.
  sim::SimDevices sim;
  Station s(Devices{sim.console, sim.keyboard, sim.input, control, sim.rx, sim.speaker, clock,
                    sim.shell});
  s.st.fact = 600;
  s.st.pt = 6000;  // a 480 ms dot: the dash below lasts 1.44 s
  // One dot of silence, the dash from 1 to 4 dots, the closing gap to 7.
  std::snprintf(s.st.strang, sizeof s.st.strang, "2 ");
  const Nanos dot = duree_iterations(s.st.pt, s.st.fact);
  const Nanos start = clock.now();
  const Nanos natural_end = start + 7 * dot;

  // The stop comes from another thread, as a signal delivered there would.
  std::thread stopper([&] {
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + 2 * dot);
    request_stop(SIGTERM);
  });
  int status = -1;
  try {
    txx(s);
  } catch (const StationExit& e) {
    status = e.status;
  }
  stopper.join();

  EXPECT_EQ(status, 143);
  EXPECT_LT(clock.now(), natural_end);
  // The key went down for the dash and is up now.
  ASSERT_FALSE(io.calls.empty());
  bool keyed = false;
  for (const auto& call : io.calls) keyed = keyed || (call.op == 'S' && (call.bits & kLineDtr));
  EXPECT_TRUE(keyed);
  EXPECT_EQ(io.lines & kLineDtr, 0);
}

}  // namespace
}  // namespace vela::platform::linux_dev
