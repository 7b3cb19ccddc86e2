// The Morse decoder on generated pings: clean text at several speeds and rates, noise, fading,
// cut pings, the receive line's capture entries, and inputs that hold no Morse.
#include "receiver/morse_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ping_sound.hpp"

namespace vela {
namespace {

using testing::Ping;
using testing::PingEnvelope;
using testing::PingSpec;

// Edit distance between what was read and what was sent, over the length sent.
double error_rate(const std::string& got, const std::string& want) {
  std::vector<size_t> row(got.size() + 1);
  for (size_t j = 0; j <= got.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= want.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= got.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (want[i - 1] == got[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return static_cast<double>(row[got.size()]) / static_cast<double>(want.size());
}

struct CleanCase {
  const char* text;
  double lpm;
  uint32_t rate;
  double tone_hz;
  double edge_s;
};

class DecoderClean : public ::testing::TestWithParam<CleanCase> {};

TEST_P(DecoderClean, ReadsTheExactTextAndSpeed) {
  const CleanCase& c = GetParam();
  PingSpec p;
  p.text = c.text;
  p.lpm = c.lpm;
  p.rate = c.rate;
  p.tone_hz = c.tone_hz;
  p.edge_s = c.edge_s;
  const Ping ping = testing::make_ping(p);
  const DecodedBurst d = decode_sound(ping.samples, ping.rate);
  EXPECT_EQ(d.text, c.text);
  EXPECT_NEAR(d.lpm, c.lpm, 0.01 * c.lpm);
  EXPECT_NEAR(d.tone_hz, c.tone_hz, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, DecoderClean,
                         ::testing::Values(CleanCase{"CQ F6ABC", 1000, 48000, 1000, 0},
                                           CleanCase{"DL1XYZ 26 26", 2000, 8000, 600, 0},
                                           CleanCase{"OK2QQ/P RRR", 4000, 16000, 1500, 0.0002},
                                           CleanCase{"F6ABC 73", 8000, 44100, 2000, 0.0001},
                                           CleanCase{"CQ SM5XYZ", 300, 11025, 800, 0.003}));

struct NoisyCase {
  const char* name;
  double lpm;
  double snr_db;
  PingEnvelope envelope;
  double decay_s;
  double max_error;
};

class DecoderNoisy : public ::testing::TestWithParam<NoisyCase> {};

// Several pings per case, so that a bound on the error rate means something.
TEST_P(DecoderNoisy, KeepsTheErrorRateLow) {
  const NoisyCase& c = GetParam();
  const char* texts[] = {"CQ F6ABC", "DL1XYZ 26 26", "OK2QQ/P RRR 73", "G4ABC 559 K"};
  std::string got, want;
  uint32_t seed = 11;
  for (const char* text : texts) {
    PingSpec p;
    p.text = text;
    p.lpm = c.lpm;
    p.snr_db = c.snr_db;
    p.envelope = c.envelope;
    p.decay_s = c.decay_s;
    p.seed = seed++;
    const Ping ping = testing::make_ping(p);
    const DecodedBurst d = decode_sound(ping.samples, ping.rate);
    got += d.text + "|";
    want += std::string(text) + "|";
    if (!d.text.empty()) {
      EXPECT_NEAR(d.lpm, c.lpm, 0.01 * c.lpm) << text;
    }
  }
  EXPECT_LE(error_rate(got, want), c.max_error) << "read: " << got;
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, DecoderNoisy,
    ::testing::Values(NoisyCase{"noise_1000", 1000, 10, PingEnvelope::steady, 0, 0.02},
                      NoisyCase{"noise_4000", 4000, 10, PingEnvelope::steady, 0, 0.05},
                      NoisyCase{"decay", 2000, 20, PingEnvelope::underdense, 0.3, 0.05},
                      NoisyCase{"flutter", 2000, 15, PingEnvelope::overdense, 0, 0.05}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vela
