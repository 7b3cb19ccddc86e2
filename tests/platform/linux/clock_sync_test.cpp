// Tests of the reading of the kernel's clock discipline: which states and flags count as a
// synchronised clock.
#include "platform/linux/clock_sync.hpp"

#include <gtest/gtest.h>
#include <sys/timex.h>

namespace vela::platform::linux_dev {
namespace {

struct DisciplineCase {
  const char* name;
  ClockDiscipline d;
  bool synchronised;
};

TEST(ClockSync, StatesAndFlags) {
  const DisciplineCase cases[] = {
      {"ntp locked", {TIME_OK, STA_PLL}, true},
      {"leap second pending", {TIME_INS, STA_PLL | STA_INS}, true},
      {"never synchronised", {TIME_ERROR, STA_UNSYNC}, false},
      {"unsync flag without error state", {TIME_OK, STA_UNSYNC}, false},
      {"error state from clock fault", {TIME_ERROR, STA_CLOCKERR}, false},
      {"call failed", {-1, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clock_discipline_synchronised(c.d), c.synchronised) << c.name;
  }
}

TEST(ClockSync, ReadingNeedsNoPrivilege) {
  // Tests run unprivileged: a call that asked to change the discipline would fail with EPERM.
  EXPECT_NE(read_clock_discipline().state, -1);
}

}  // namespace
}  // namespace vela::platform::linux_dev
