// The keying trace: the line gets every write, the file one line per change of value, and a
// trace file that cannot be opened never stops the keying.
#include "platform/linux/keying_trace.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/sim_modem_control.hpp"
#include "platform/sim/virtual_clock.hpp"

namespace vela::platform::linux_dev {
namespace {

std::vector<std::string> values_in(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> values;
  std::string when, value;
  while (in >> when >> value) values.push_back(value);
  return values;
}

TEST(KeyingTrace, RecordsEachChangeAsItHappensAndPassesEveryWrite) {
  const std::string path = ::testing::TempDir() + "keying_trace_changes";
  sim::VirtualClock clock;
  sim::SimModemControl line(clock);
  KeyingTrace trace(line, clock, path);
  ASSERT_EQ(trace.error(), "");
  const uint8_t values[] = {0x08, 0x0A, 0x09, 0x09, 0x08, 0x08};
  for (uint8_t v : values) trace.write_mcr(v);
  // Read while the trace is still open: nothing may wait in a buffer.
  EXPECT_EQ(values_in(path), (std::vector<std::string>{"08", "0a", "09", "08"}));
  EXPECT_EQ(line.writes().size(), 6u);
  std::filesystem::remove(path);
}

TEST(KeyingTrace, AFileThatCannotBeOpenedIsReportedAndTheLineStillKeys) {
  sim::VirtualClock clock;
  sim::SimModemControl line(clock);
  KeyingTrace trace(line, clock, "/nonexistent-dir/trace");
  EXPECT_NE(trace.error().find("/nonexistent-dir/trace"), std::string::npos);
  trace.write_mcr(0x09);
  trace.write_mcr(0x08);
  EXPECT_EQ(line.writes().size(), 2u);
  EXPECT_EQ(line.value(), 0x08);
}

}  // namespace
}  // namespace vela::platform::linux_dev
