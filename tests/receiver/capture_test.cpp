// The capture handler's stored values and the arming and stopping of its interrupt, on the
// simulated receive line.
#include "receiver/capture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "receiver/capture_buffer.hpp"
#include "support/receiver_fixture.hpp"

namespace vela {
namespace {

using testing::ReceiverStation;

struct HandlerCase {
  const char* name;
  std::vector<uint16_t> counts;    // timer counts latched at successive changes
  std::vector<uint16_t> expected;  // entries 0.. afterwards
};

class HandlerArithmetic : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(HandlerArithmetic, StoresOldCountMinusNewCountModuloTheTurn) {
  ReceiverStation s;
  razdelta(s.station);
  for (uint16_t count : GetParam().counts) s.change(count);
  EXPECT_EQ(s.entries(static_cast<uint16_t>(GetParam().expected.size())), GetParam().expected);
  EXPECT_EQ(s.st.delta_ecr, GetParam().counts.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandlerArithmetic,
    ::testing::Values(
        // The first change of the run is measured from a count of 0.
        HandlerCase{"FirstChangeOfTheRun", {65036}, {500, 0}},
        HandlerCase{"PlainFall", {1000, 400}, {64536, 600, 0}},
        // The count passes 0 and restarts at 65535 between the two changes.
        HandlerCase{"AcrossTheCountWrap", {100, 65000}, {65436, 636, 0}},
        HandlerCase{"AWholeTurnApartStoresZero", {1234, 1234, 1000}, {64302, 0, 234, 0}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Handler, EchoesEachDsrChangeOnTheSpeakerAtItsTime) {
  ReceiverStation s;
  razdelta(s.station);
  s.sim.rx.change_at(std::chrono::microseconds{100});
  s.sim.rx.change_at(std::chrono::microseconds{350});
  s.sim.clock.wait_until(std::chrono::milliseconds{1});
  const std::vector<platform::Nanos> expected{std::chrono::microseconds{100},
                                              std::chrono::microseconds{350}};
  EXPECT_EQ(s.sim.speaker.echo_flips(), expected);
  // At 2 x 1.193182 MHz the count has fallen by 238 whole steps at 100 us and by 835 at
  // 350 us: the entry is the 597 steps between them.
  EXPECT_EQ(s.st.delta_t[1], 597);
}

TEST(Handler, ChangeOfAnotherStatusLineAloneIsIgnored) {
  ReceiverStation s;
  razdelta(s.station);
  s.change(60000);
  s.change(50000, /*dsr=*/false);
  EXPECT_EQ(s.st.delta_ecr, 1);
  EXPECT_EQ(s.st.delta_t[1], 0);
  EXPECT_EQ(s.sim.speaker.echo_flips().size(), 1u);
  // The next DSR change is timed from the last DSR change, not from the CTS one.
  s.change(59000);
  EXPECT_EQ(s.st.delta_t[1], 1000);
}

TEST(Handler, TenThousandthChangeWrapsTheIndexAndSetsTheWrapFlag) {
  ReceiverStation s;
  razdelta(s.station);
  uint16_t count = 0;
  for (int i = 0; i < 9999; ++i) s.change(count -= 3);
  EXPECT_EQ(s.st.delta_ecr, 9999);
  EXPECT_EQ(s.st.mx, 0);
  s.change(count -= 3);  // the 10000th: fills entry 9999
  EXPECT_EQ(s.st.delta_t[9999], 3);
  EXPECT_EQ(s.st.delta_ecr, 0);
  EXPECT_EQ(s.st.mx, 1);
  s.change(count -= 7);  // the 10001st: fills entry 0 and nothing else
  EXPECT_EQ(s.st.delta_t[0], 7);
  EXPECT_EQ(s.st.delta_t[1], 3);
  EXPECT_EQ(s.st.delta_ecr, 1);
  EXPECT_EQ(s.st.mx, 1);
}

TEST(Handler, PreviousCountCarriesIntoAFreshCapture) {
  ReceiverStation s;
  razdelta(s.station);
  s.change(50000);
  disableRS(s.station);
  razdelta(s.station);
  EXPECT_EQ(s.st.delta_t[0], 0);
  s.change(49000);
  // Entry 0 of the new capture is timed from the last change of the previous one.
  EXPECT_EQ(s.st.delta_t[0], 1000);
}

TEST(Arming, ArmsTheInterruptRaisesRtsAndIgnoresBreakKeys) {
  ReceiverStation s;
  razdelta(s.station);
  EXPECT_TRUE(s.sim.rx.armed());
  EXPECT_EQ(s.sim.rx.interrupt_enable(), 0x08);
  EXPECT_EQ(s.sim.port.value(), platform::kMcrArmed);
  EXPECT_TRUE(s.sim.keyboard.break_keys_ignored());
}

TEST(Arming, StopPutsTheStartUpHandlerBackAndLeavesTheBufferAlone) {
  ReceiverStation s;
  razdelta(s.station);
  s.change(65000);
  s.change(64000);
  disableRS(s.station);
  EXPECT_FALSE(s.sim.rx.armed());
  EXPECT_TRUE(s.sim.rx.irq_masked());
  EXPECT_EQ(s.sim.rx.interrupt_enable(), 0x00);
  EXPECT_EQ(s.sim.port.value(), platform::kMcrKeyUp);
  s.change(63000);  // reaches whatever is in the vector now
  EXPECT_EQ(*s.sentinel_calls, 1);
  EXPECT_EQ(s.st.delta_ecr, 2);
  EXPECT_EQ(s.st.delta_t[1], 1000);
  // Stopping again only writes the same values.
  disableRS(s.station);
  EXPECT_EQ(s.sim.port.value(), platform::kMcrKeyUp);
  EXPECT_EQ(s.st.delta_ecr, 2);
}

TEST(Arming, ChangeDeliveredLateAfterTheStopIsNotStored) {
  // A receive-line thread may have taken the handler just before the stop and call it just
  // after: the stopped buffer must not change.
  ReceiverStation s;
  razdelta(s.station);
  const platform::LineHandler taken = s.sim.rx.vector();
  disableRS(s.station);
  taken(platform::LineChange{true, 60000, platform::Nanos{0}});
  EXPECT_EQ(s.st.delta_ecr, 0);
  EXPECT_EQ(s.st.delta_t[0], 0);
  EXPECT_TRUE(s.sim.speaker.echo_flips().empty());
}

}  // namespace
}  // namespace vela
