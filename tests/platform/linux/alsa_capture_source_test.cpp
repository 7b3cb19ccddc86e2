// Tests of the ALSA capture source on a device defined for the test (ALSA's file plugin reading
// a raw file): the samples come back in order, a stop ends the reads, a bad device is named.
#include "platform/linux/alsa_capture_source.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "platform/sim/virtual_clock.hpp"
#include "support/soundcard_files.hpp"

namespace vela::testing {
namespace {

using platform::Nanos;
using platform::linux_dev::AlsaCaptureSource;

// Builds the ALSA configuration text handed to open: a null device, and a file device on top of it
// that discards output to /dev/null and serves capture from the raw file.
std::string file_device(const std::string& raw) {
  return "pcm.vela_null { type null }\n"
         "pcm.vela_from_file { type file slave.pcm \"vela_null\" file \"/dev/null\" infile \"" +
         raw + "\" format \"raw\" }\n";
}

TEST(AlsaCaptureSource, ReadsTheDeviceSamplesInOrder) {
  TempDir dir;
  const std::string raw = dir.file("in.raw");
  // 4800 samples are 0.1 s at 48 kHz; the 1 kHz sine of amplitude 10000 repeats every 48 samples.
  std::vector<int16_t> written(4800);
  for (size_t i = 0; i < written.size(); ++i) {
    written[i] = static_cast<int16_t>(std::lround(
        10000 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 48000)));
  }
  // Two bytes per sample in the machine's own byte order, with no header, as the raw format
  // expects.
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(written.data()),
             static_cast<std::streamsize>(written.size() * 2));
  platform::sim::VirtualClock clock;
  std::string sentence;
  auto source = AlsaCaptureSource::open("vela_from_file", clock, sentence, 48000, file_device(raw));
  ASSERT_TRUE(source) << sentence;
  EXPECT_EQ(source->rate(), 48000u);
  std::vector<float> all, block;
  Nanos first{0};
  // Stops once every written sample has arrived or a read fails; the device may return more than
  // was written.
  while (all.size() < written.size() && source->read(block, first)) {
    EXPECT_FALSE(block.empty());
    all.insert(all.end(), block.begin(), block.end());
  }
  ASSERT_GE(all.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    // Reads scale by 1/32768, so 10000 comes back as about 0.3052.
    ASSERT_FLOAT_EQ(all[i], written[i] / 32768.0f) << "sample " << i;
  }
  source->stop();
  EXPECT_FALSE(source->read(block, first));
  EXPECT_EQ(source->status(), "");
}

TEST(AlsaCaptureSource, AnUnknownDeviceIsNamed) {
  platform::sim::VirtualClock clock;
  std::string sentence;
  EXPECT_FALSE(AlsaCaptureSource::open("vela_no_such_card", clock, sentence, 48000,
                                       "pcm.vela_null { type null }\n"));
  // The sentence quotes the device name between guillemets.
  EXPECT_NE(sentence.find("« vela_no_such_card »"), std::string::npos) << sentence;
}

}  // namespace
}  // namespace vela::testing
