// Start-up order, the state the first menu finds, and the ways a run ends with the key up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/station_exit.hpp"
#include "support/sim_station.hpp"

namespace vela {
namespace {

using namespace std::chrono_literals;
using testing::SimStation;

TEST(Startup, KeyUpBeforeCaptureIsArmedThenCalibratedValues) {
  SimStation s;
  s.sim.keyboard.type_at(5s, "Q");
  ASSERT_EQ(s.run(), platform::kExitQuit);

  const auto& writes = s.sim.port.writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes.front().value, platform::kMcrKeyUp);  // before anything else touches the port
  EXPECT_EQ(writes[1].value, platform::kMcrArmed);       // then capture armed: RTS up, key up
  EXPECT_EQ(writes.back().value, platform::kMcrKeyUp);
  EXPECT_GE(s.sim.speaker.gate_offs(), 2);  // at start-up and at quit
  EXPECT_TRUE(s.sim.keyboard.break_keys_ignored());
  EXPECT_FALSE(s.sim.rx.armed());
  EXPECT_FALSE(s.sim.rx.vector());  // the vector found at start-up is back

  // A modelled clock read costs 2.5 ms: 400 or 401 reads a second, so fact is 600 or 601.
  EXPECT_GE(s.st.fact, 600u);
  EXPECT_LE(s.st.fact, 601u);
  EXPECT_EQ(s.st.dee, 5);
  EXPECT_EQ(s.st.dec, 1);
}

TEST(Startup, ScreenIsShownBeforeTheCalibrationWithItsFieldsAtZero) {
  SimStation s;
  int shown = 0;
  platform::Nanos first_shown{-1};
  std::string fields;
  s.sim.console.set_presenter([&] {
    if (shown++ == 0) {
      first_shown = s.sim.clock.now();
      fields = s.sim.console.row_text(6) + s.sim.console.row_text(8);
    }
  });
  s.sim.keyboard.type_at(5s, "Q");
  ASSERT_EQ(s.run(), platform::kExitQuit);
  ASSERT_GE(shown, 1);
  EXPECT_EQ(first_shown, platform::Nanos{0});  // before the calibration's second of reads
  EXPECT_NE(fields.find("fact=000000"), std::string::npos) << fields;
  EXPECT_NE(fields.find("dee=000 dec=000"), std::string::npos) << fields;
}

TEST(Startup, FirstMenuFindsEverythingElseAtZero) {
  SimStation s;
  bool checked = false;
  // Calibration takes one to two seconds; at 4 s the menu is waiting for its first key.
  s.sim.clock.at(std::chrono::seconds{4}, [&] {
    const auto& st = s.st;
    EXPECT_EQ(std::strlen(st.string), 0u);
    EXPECT_EQ(st.pt, 0u);
    EXPECT_EQ(st.repet, 0u);
    EXPECT_EQ(st.pause, 0u);
    EXPECT_EQ(st.dpdt, 0);
    EXPECT_EQ(st.perio, 0);
    EXPECT_EQ(st.hdebu, 0);
    EXPECT_EQ(st.e, 0);
    EXPECT_EQ(st.enregistre, 0);
    EXPECT_EQ(st.ee, 0);
    EXPECT_EQ(st.lisse, 0);
    EXPECT_TRUE(s.sim.rx.armed());
    checked = true;
  });
  s.sim.keyboard.type_at(5s, "Q");
  EXPECT_EQ(s.run(), platform::kExitQuit);
  EXPECT_TRUE(checked);
}

TEST(Startup, EndOfInputStopsWithTheKeyUp) {
  SimStation s;
  s.sim.keyboard.type_at(3s, "T");  // a repeated CQ TEST: the key goes down and up
  s.sim.clock.stop_at(std::chrono::seconds{60});
  const int status = s.run();
  EXPECT_EQ(status, platform::kExitSimulationEnd);
  EXPECT_EQ(s.sim.port.value(), platform::kMcrKeyUp);
  EXPECT_FALSE(s.sim.rx.armed());
}

}  // namespace
}  // namespace vela
