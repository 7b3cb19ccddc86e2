// The keying trace: the line gets every write, the file one line per change of value, and a
// trace file that cannot be opened never stops the keying.
#include "platform/linux/keying_trace.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/signals.hpp"
#include "platform/sim/sim_modem_control.hpp"
#include "platform/sim/virtual_clock.hpp"
#include "platform/station_exit.hpp"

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

// A trace on a pipe (mkfifo) whose reader is given by the test.
class TracePipe : public ::testing::Test {
 protected:
  void SetUp() override {
    install_station_signals();  // SIGPIPE ignored, as in the station
    path_ = ::testing::TempDir() + "keying_trace_fifo_" + std::to_string(::getpid());
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    // The trace's open waits for a reader: the reader opens first, without waiting.
    reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader_, 0);
  }
  void TearDown() override {
    if (reader_ >= 0) ::close(reader_);
    ::unlink(path_.c_str());
  }
  // Writes the values from a thread of its own: true when every write returned within a
  // generous bound. Otherwise the reader is drained until they do, and false is returned.
  bool writes_return(KeyingTrace& trace, const std::vector<uint8_t>& values) {
    std::atomic<bool> done{false};
    std::thread writer([&] {
      for (uint8_t v : values) trace.write_mcr(v);
      done = true;
    });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds{10};
    while (!done && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    const bool returned = done;
    char buffer[4096];
    while (!done) {
      if (reader_ >= 0 && ::read(reader_, buffer, sizeof buffer) <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
      }
    }
    writer.join();
    return returned;
  }

  std::string path_;
  int reader_ = -1;
};

TEST_F(TracePipe, AReaderThatStallsLosesTraceLinesNeverTheKeying) {
  sim::VirtualClock clock;
  sim::SimModemControl line(clock);
  KeyingTrace trace(line, clock, path_);
  ASSERT_EQ(trace.error(), "");
  // The reader reads nothing: once the pipe is full, a blocking write would wait for ever.
  std::vector<uint8_t> values;
  for (int i = 0; i < 20000; ++i) values.push_back(i % 2 ? kMcrKeyDown : kMcrKeyUp);
  ASSERT_TRUE(writes_return(trace, values)) << "a trace write waited for its reader";
  EXPECT_EQ(line.writes().size(), values.size());
  EXPECT_GT(trace.lost(), 0u);
  EXPECT_NE(trace.status().find("perdue"), std::string::npos) << trace.status();
}

TEST_F(TracePipe, AReaderThatWentAwayIsReportedAndTheStationGoesOn) {
  sim::VirtualClock clock;
  sim::SimModemControl line(clock);
  KeyingTrace trace(line, clock, path_);
  ::close(reader_);
  reader_ = -1;
  // Without SIGPIPE ignored the first write would end the process.
  ASSERT_TRUE(writes_return(trace, {kMcrKeyDown, kMcrKeyUp}));
  EXPECT_EQ(line.value(), kMcrKeyUp);
  EXPECT_EQ(trace.lost(), 2u);
  EXPECT_NE(trace.status().find(path_), std::string::npos) << trace.status();
}

// A line that fails like a pulled adapter (its own failure path has dropped the lines).
struct PulledLine : ModemControl {
  void write_mcr(uint8_t value) override {
    if (value & 0x01) throw StationExit{kExitDeviceError, "port débranché"};
  }
};

TEST(KeyingTrace, APortFailureInAKeyDownIsRecordedAsTheLineDropped) {
  const std::string path = ::testing::TempDir() + "keying_trace_failure";
  sim::VirtualClock clock;
  PulledLine line;
  KeyingTrace trace(line, clock, path);
  trace.write_mcr(0x0A);
  EXPECT_THROW(trace.write_mcr(0x0B), StationExit);
  EXPECT_EQ(values_in(path), (std::vector<std::string>{"0a", "08"}));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace vela::platform::linux_dev
