// Tests of the reading of the kernel's clock discipline: which states and flags count as a
// synchronised clock, and the warning shown for a doubtful one.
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

TEST(ClockSync, WarningOnTheTitleRow) {
  struct Case {
    const char* name;
    ClockDiscipline d;
    const char* warning;  // code page 437
  };
  const Case cases[] = {
      {"good", {TIME_OK, STA_PLL, 40'000, 2'000}, ""},
      {"at the limit", {TIME_OK, STA_PLL, 100'000, 100'000}, ""},
      // Synchronised in the flags, but the kernel's error bound is too wide.
      {"bound above the limit", {TIME_OK, STA_PLL, 150'400, 1'000}, "horloge \xF1 150 ms"},
      {"estimate above the limit", {TIME_OK, STA_PLL, 90'000, 2'340'000}, "horloge \xF1 2,3 s"},
      {"whole seconds", {TIME_OK, STA_PLL, 16'000'000, 0}, "horloge \xF1 16,0 s"},
      {"unsynchronised",
       {TIME_ERROR, STA_UNSYNC, 16'000'000, 16'000'000},
       "horloge non synchronis\x82"
       "e"},
      {"call failed",
       {-1, 0, 0, 0},
       "horloge non synchronis\x82"
       "e"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clock_warning(c.d), c.warning) << c.name;
  }
}

}  // namespace
}  // namespace vela::platform::linux_dev
