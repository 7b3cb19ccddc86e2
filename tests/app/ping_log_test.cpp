// The pings log: its line, appended and kept across runs, and a sentence when it cannot open.
#include "app/ping_log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vela::app {
namespace {

SalveLue ping(const char* text, double lpm, double tone, double snr, double seconds) {
  SalveLue p;
  p.duree_s = seconds;
  p.lecture.text = text;
  p.lecture.lpm = lpm;
  p.lecture.tone_hz = tone;
  p.lecture.snr_db = snr;
  return p;
}

TEST(PingLog, LineHoldsEveryFieldOrADash) {
  EXPECT_EQ(ping_log_line("2026-12-12T18:42:07Z", ping("QQ1QQ", 2010.4, 1003.2, 12.34, 0.3124),
                          "20261212T184200Z.flac"),
            "2026-12-12T18:42:07Z\t312\t1003\t12.3\t2010\tQQ1QQ\t20261212T184200Z.flac\n");
  EXPECT_EQ(ping_log_line("2026-12-12T18:42:07Z", ping("_E", 1000, 0, NAN, 0.05), ""),
            "2026-12-12T18:42:07Z\t50\t-\t-\t1000\t_E\t-\n");
  // A negative SNR is a value, not an unknown.
  EXPECT_EQ(ping_log_line("t", ping("E", 1000, 800, -2.0, 0.05), ""),
            "t\t50\t800\t-2.0\t1000\tE\t-\n");
}

TEST(PingLog, AppendsAcrossRunsAndSaysWhenItCannotOpen) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vela-log-" + std::to_string(::getpid()));
  const std::string path = (dir / "sub" / "pings.log").string();
  for (const char* line : {"first\n", "second\n"}) {
    std::string sentence;
    auto log = PingLog::open(path, sentence);  // the folder is made on the way
    ASSERT_TRUE(log) << sentence;
    EXPECT_TRUE(log->write(line));
  }
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "first\nsecond\n");
  fs::remove_all(dir);

  std::string sentence;
  EXPECT_FALSE(PingLog::open("/proc/vela/pings.log", sentence));
  EXPECT_NE(sentence.find("/proc/vela/pings.log"), std::string::npos) << sentence;
}

}  // namespace
}  // namespace vela::app
