// The Morse decoder on generated pings: clean text at several speeds and rates, noise, fading,
// cut pings, the receive line's capture entries, and inputs that hold no Morse.
#include "receiver/morse_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/dsp/comparator.hpp"
#include "support/ping_sound.hpp"

namespace vela {
namespace {

using testing::Ping;
using testing::PingEnvelope;
using testing::PingParams;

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
  PingParams p;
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
  EXPECT_GT(d.snr_db, 30.0);
  // Every mark where it was sent, and belonging to a character of the text.
  ASSERT_EQ(d.elements.size(), ping.marks.size());
  for (size_t i = 0; i < ping.marks.size(); ++i) {
    EXPECT_NEAR(d.elements[i].start_s, testing::to_s(ping.marks[i].start), 0.2 * ping.dot_s) << i;
    EXPECT_NEAR(d.elements[i].end_s, testing::to_s(ping.marks[i].end), 0.2 * ping.dot_s) << i;
    ASSERT_LT(d.elements[i].char_index, d.text.size());
    EXPECT_NE(d.text[d.elements[i].char_index], ' ');
  }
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
    PingParams p;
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
                      NoisyCase{"flutter", 2000, 15, PingEnvelope::overdense, 0, 0.05},
                      // Fades that break and merge marks, which a speed from their edges misses.
                      NoisyCase{"flutter_noise", 2000, 10, PingEnvelope::overdense, 0, 0.12},
                      // Weak marks whose size alone is lost in the noise: the carrier's phase,
                      // held across the keying, tells them from it.
                      NoisyCase{"flutter_weak", 1000, 6, PingEnvelope::overdense, 0, 0.05},
                      NoisyCase{"decay_weak", 4000, 8, PingEnvelope::underdense, 0.3, 0.28}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A ping cut inside an element, at the start or the end: the character cut is shown as '_' or
// left out, never read as another letter. (What is left of a dot must be under half a dot: more
// reads as a whole dot, as it would by ear.)
struct CutCase {
  const char* name;
  const char* text;
  double lpm;
  double cut_start_dots, cut_end_dots;
  double snr_db;
};

class DecoderCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(DecoderCut, ShowsNoWrongLetterAtTheCut) {
  const CutCase& c = GetParam();
  PingParams p;
  p.text = c.text;
  p.lpm = c.lpm;
  p.snr_db = c.snr_db;
  p.cut_start_dots = c.cut_start_dots;
  p.cut_end_dots = c.cut_end_dots;
  const Ping ping = testing::make_ping(p);
  const DecodedBurst d = decode_sound(ping.samples, ping.rate);
  std::string core = d.text;
  const auto edge = [](char ch) { return ch == '_' || ch == ' '; };
  while (!core.empty() && edge(core.front())) core.erase(core.begin());
  while (!core.empty() && edge(core.back())) core.pop_back();
  EXPECT_EQ(core, testing::text_within(ping, ping.ping_start_s, ping.ping_end_s))
      << "read: " << d.text;
}

// C is -.-. (dash 0-3, dot 4-5, dash 6-9, dot 10-11 in dots), K is -.- and B is -...
INSTANTIATE_TEST_SUITE_P(
    Cuts, DecoderCut,
    ::testing::Values(CutCase{"first_dash", "CQ DL1XYZ K", 2000, 1.5, 0, INFINITY},
                      CutCase{"second_dash", "CQ DL1XYZ K", 2000, 7.5, 0, INFINITY},
                      CutCase{"dot", "CQ DL1XYZ K", 4000, 4.6, 0, INFINITY},
                      CutCase{"last_dash", "CQ DL1XYZ K", 2000, 0, 1.5, INFINITY},
                      CutCase{"last_dot", "F6ABC DL1XYB", 2000, 0, 0.6, INFINITY},
                      CutCase{"both_noisy", "CQ F6ABC K", 1000, 1.5, 1.5, 20}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A ping rising over several dots (3 ms at 4000 and 8000 lpm): the first character, keyed while
// the tone was still weak, is read whole or shown as '_', never as the letter its stronger marks
// alone would make (S read as I, I as E).
struct RiseCase {
  const char* name;
  const char* text;
  double lpm;
  PingEnvelope envelope;
  uint32_t rate;
  double tone_hz;
  double flutter_hz = 7, flutter_depth = 0.6;
  uint32_t seed = 1;
};

class DecoderRise : public ::testing::TestWithParam<RiseCase> {};

TEST_P(DecoderRise, ReadsTheFirstCharacterWholeOrNotAtAll) {
  const RiseCase& c = GetParam();
  PingParams p;
  p.text = c.text;
  p.lpm = c.lpm;
  p.snr_db = 20;
  p.envelope = c.envelope;
  p.decay_s = 0.2;
  p.rate = c.rate;
  p.tone_hz = c.tone_hz;
  p.flutter_hz = c.flutter_hz;
  p.flutter_depth = c.flutter_depth;
  p.seed = c.seed;
  const Ping ping = testing::make_ping(p);
  const DecodedBurst d = decode_sound(ping.samples, ping.rate);
  std::string core = d.text;
  while (!core.empty() && (core.front() == '_' || core.front() == ' ')) core.erase(core.begin());
  const std::string all = testing::text_within(ping, ping.ping_start_s, ping.ping_end_s);
  const std::string risen =
      testing::text_within(ping, ping.ping_start_s + p.rise_s / 2, ping.ping_end_s);
  EXPECT_TRUE(core == all || core == risen) << "read: " << d.text << ", sent: " << all;
}

INSTANTIATE_TEST_SUITE_P(
    Rises, DecoderRise,
    ::testing::Values(
        RiseCase{"weak_dot", "SP2MKY SM7ROO 73", 4000, PingEnvelope::overdense, 8000, 1324},
        RiseCase{"weak_start", "I6VJU OH0QMM", 8000, PingEnvelope::underdense, 8000, 1970},
        RiseCase{"weak_dots", "F2KDY 73 26", 8000, PingEnvelope::underdense, 16000, 993},
        // The first dot of the S lost: read as an I before.
        RiseCase{"lost_dot", "SP2MKY SM7ROO 73", 4000, PingEnvelope::overdense, 8000, 1324.0, 8.70,
                 0.44, 3132380439}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Texts sent on the DSR line: capture entries with each change moved at random by up to a tenth
// of a dot or more. An entry counts 27.5 ms at most before it wraps, so at 1000 lpm a word gap
// (42 ms) is not measured: that case sends one word.
struct LineCase {
  const char* text;
  double lpm;
  double jitter_dots;
};

class DecoderLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DecoderLine, ReadsTheCaptureEntries) {
  const LineCase& c = GetParam();
  PingParams p;
  p.text = c.text;
  p.lpm = c.lpm;
  p.rate = 8000;
  const Ping ping = testing::make_ping(p);
  const auto entries = testing::line_entries(ping.marks, ping.dot_s, c.jitter_dots, 3);
  for (ChangeForm form : {ChangeForm::line, ChangeForm::automatic}) {
    const DecodedBurst d = decode_changes(entries, form);
    EXPECT_EQ(d.text, c.text);
    EXPECT_NEAR(d.lpm, c.lpm, 0.01 * c.lpm);
    EXPECT_EQ(d.tone_hz, 0.0);
    EXPECT_TRUE(std::isnan(d.snr_db));
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, DecoderLine,
                         ::testing::Values(LineCase{"QQ1QQ/P", 1000, 0.1},
                                           LineCase{"CQ OK2QQ/P", 2000, 0.1},
                                           LineCase{"DL1XYZ RRR 73", 4000, 0.15},
                                           LineCase{"F6ABC 26 26", 8000, 0.1},
                                           LineCase{"OK2QQ 599 599", 3000, 0.2}));

// The sound card's form: the comparator's zero crossings of the tone, a mark being a run of
// half-periods.
TEST(DecoderLine, ReadsTheComparatorsCrossings) {
  PingParams p;
  p.text = "CQ F6ABC F6ABC";
  p.lpm = 2000;
  p.rate = 16000;
  p.snr_db = 25;
  p.lead_s = 0.4;  // past the comparator's warm-up
  const Ping ping = testing::make_ping(p);
  platform::Comparator comparator(p.rate);
  const auto changes = testing::compare(comparator, ping.samples);
  const auto entries = testing::entries_from_changes(changes);
  for (ChangeForm form : {ChangeForm::zero_crossings, ChangeForm::automatic}) {
    const DecodedBurst d = decode_changes(entries, form);
    EXPECT_EQ(d.text, p.text);
    EXPECT_NEAR(d.lpm, p.lpm, 0.01 * p.lpm);
    EXPECT_NEAR(d.tone_hz, p.tone_hz, 30.0);
  }
}

TEST(DecoderSpeed, FollowsASenderDriftingWithinThePing) {
  PingParams p;
  p.text = "CQ CQ CQ DE F6ABC F6ABC F6ABC K";
  p.lpm = 2000;
  p.drift = 0.04;  // the dot grows by 4 % from the first mark to the last
  p.snr_db = 20;
  const Ping ping = testing::make_ping(p);
  const DecodedBurst d = decode_sound(ping.samples, ping.rate);
  EXPECT_EQ(d.text, p.text);
  const double mean_lpm = p.lpm / 1.02;
  EXPECT_NEAR(d.lpm, mean_lpm, 0.01 * mean_lpm);
}

// Fast pings in noise whose marks break up and merge, so that no fit to them finds the dot (a
// grid at half the speed, or none, was read before): the rhythm of all the edges still tells it.
struct RhythmCase {
  const char* name;
  const char* text;
  double lpm;
  uint32_t rate;
  double tone_hz;
  PingEnvelope envelope;
  double decay_s;
  double edge_s;
  double cut_start_dots, cut_end_dots;
  uint32_t seed;
  const char* part_read;  // a part of the text the reading at the right speed gets
};

class DecoderRhythm : public ::testing::TestWithParam<RhythmCase> {};

TEST_P(DecoderRhythm, FindsTheSpeedOfMarksLostInTheNoise) {
  const RhythmCase& c = GetParam();
  PingParams p;
  p.text = c.text;
  p.lpm = c.lpm;
  p.rate = c.rate;
  p.tone_hz = c.tone_hz;
  p.snr_db = 10;
  p.envelope = c.envelope;
  p.decay_s = c.decay_s;
  p.edge_s = c.edge_s;
  p.cut_start_dots = c.cut_start_dots;
  p.cut_end_dots = c.cut_end_dots;
  p.seed = c.seed;
  const Ping ping = testing::make_ping(p);
  const DecodedBurst d = decode_sound(ping.samples, ping.rate);
  EXPECT_NEAR(d.lpm, c.lpm, 0.01 * c.lpm);
  EXPECT_NE(d.text.find(c.part_read), std::string::npos) << d.text;
}

INSTANTIATE_TEST_SUITE_P(
    Pings, DecoderRhythm,
    ::testing::Values(RhythmCase{"decay_8000", "EA2ADN G4XSW 38 38", 8000, 48000, 867.9,
                                 PingEnvelope::underdense, 0.2305, 0.000112, 0, 4.8063, 1367706263,
                                 "A2ADN"},
                      RhythmCase{"short_decay_4000", "SP9VLM 26 26 26 26", 4000, 48000, 822.2,
                                 PingEnvelope::underdense, 0.0831, 0, 0, 0, 3408330887, "P9"},
                      RhythmCase{"flutter_cut_8000", "CQ OH7EG/P OH7EG/P", 8000, 22050, 1937.7,
                                 PingEnvelope::overdense, 0.1, 0.000112, 5.8141, 0, 2908417604,
                                 "G/P"},
                      RhythmCase{"decay_8000_16k", "CQ OH7VLH OH7VLH", 8000, 16000, 814.7,
                                 PingEnvelope::underdense, 0.1489, 0, 0, 0, 2079403171, "OH7VLH"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Deep, fast flutter at 10 dB: in the fades the marks sink to a third of the amplitude around
// them, and the first fit of the grid takes a fade for a pause. The marks there are read all the
// same (read as spaces before, which broke the words around the fade).
struct FadeCase {
  const char* name;
  const char* text;
  double lpm;
  uint32_t rate;
  double tone_hz;
  double flutter_hz, flutter_depth;
  uint32_t seed;
  size_t most_errors;  // edit distance from the text sent
};

class DecoderFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(DecoderFade, ReadsTheMarksInsideTheFades) {
  const FadeCase& c = GetParam();
  PingParams p;
  p.text = c.text;
  p.lpm = c.lpm;
  p.rate = c.rate;
  p.tone_hz = c.tone_hz;
  p.snr_db = 10;
  p.envelope = PingEnvelope::overdense;
  p.flutter_hz = c.flutter_hz;
  p.flutter_depth = c.flutter_depth;
  p.seed = c.seed;
  const Ping ping = testing::make_ping(p);
  const DecodedBurst d = decode_sound(ping.samples, ping.rate);
  const std::string sent = c.text;
  EXPECT_LE(error_rate(d.text, sent) * static_cast<double>(sent.size()),
            static_cast<double>(c.most_errors) + 0.5)
      << "read: " << d.text;
  EXPECT_NEAR(d.lpm, c.lpm, 0.01 * c.lpm);
}

INSTANTIATE_TEST_SUITE_P(Flutter, DecoderFade,
                         ::testing::Values(FadeCase{"deep_2000", "CQ EA6ARR EA6ARR", 2000, 48000,
                                                    1855.8, 9.62, 0.65, 3724572854, 1},
                                           FadeCase{"fast_2000", "CQ EA7RUY EA7RUY", 2000, 44100,
                                                    1841.6, 12.54, 0.66, 3912805422, 1},
                                           FadeCase{"slow_2000", "DL1AL/P RRR RRR 73", 2000, 16000,
                                                    1237.9, 6.61, 0.69, 2629484526, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Pings at 6 dB where the only grid that reads anything runs at a wrong speed: its reading is
// mostly E and T (the marks cut into one-element characters) and is given as no text rather
// than as a wrong one.
struct WrongSpeedCase {
  const char* name;
  const char* text;
  double lpm;
  uint32_t rate;
  double tone_hz;
  PingEnvelope envelope;
  double decay_s;
  double edge_s;
  double cut_end_dots;
  uint32_t seed;
};

class DecoderWrongSpeed : public ::testing::TestWithParam<WrongSpeedCase> {};

TEST_P(DecoderWrongSpeed, GivesNoTextRatherThanAWrongOne) {
  const WrongSpeedCase& c = GetParam();
  PingParams p;
  p.text = c.text;
  p.lpm = c.lpm;
  p.rate = c.rate;
  p.tone_hz = c.tone_hz;
  p.snr_db = 6;
  p.envelope = c.envelope;
  p.decay_s = c.decay_s;
  p.edge_s = c.edge_s;
  p.cut_end_dots = c.cut_end_dots;
  p.seed = c.seed;
  const Ping ping = testing::make_ping(p);
  const DecodedBurst d = decode_sound(ping.samples, ping.rate);
  if (!d.text.empty()) {
    EXPECT_NEAR(d.lpm, c.lpm, 0.01 * c.lpm) << d.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pings, DecoderWrongSpeed,
    ::testing::Values(WrongSpeedCase{"decay_4000", "G8EE YU0HW 27", 4000, 48000, 1046.52816,
                                     PingEnvelope::underdense, 0.114124416, 0, 0, 1109545637},
                      WrongSpeedCase{"decay_cut_2000", "PA9KHU 38 38 26 26", 2000, 16000,
                                     1295.74809, PingEnvelope::underdense, 0.192452599, 0.00045,
                                     4.36261786, 2138444319},
                      WrongSpeedCase{"steady_8000", "SM1BL YU4WG 27", 8000, 44100, 1547.97318,
                                     PingEnvelope::steady, 0.1, 0.0001125, 0, 1369116034}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DecoderBursts, SilenceAndNoiseHoldNoMorse) {
  const std::vector<float> silence(48000, 0.0f);
  EXPECT_TRUE(find_bursts(silence, 48000).empty());
  EXPECT_EQ(decode_sound(silence, 48000).text, "");
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const uint32_t rate = seed % 2 ? 48000 : 8000;
    auto noise = testing::white_noise(rate, 0.1, std::chrono::seconds{3}, seed);
    // Digital silence before the noise, as a recording that starts muted.
    std::fill(noise.begin(), noise.begin() + rate / 2, 0.0f);
    EXPECT_TRUE(find_bursts(noise, rate).empty()) << seed;
    const DecodedBurst d = decode_sound(noise, rate);
    EXPECT_EQ(d.text, "") << seed;
    EXPECT_EQ(d.lpm, 0.0);
  }
  const std::vector<uint16_t> few = {5000, 300, 5000};
  EXPECT_EQ(decode_changes(few).text, "");
}

// A slow ping at 3 dB: its tone stands out of few of the short frames, and for more than a
// quarter of a second near its end out of none. The few frames on its pitch after that gap still
// belong to it: the burst reaches the last mark, and the last words are read.
TEST(DecoderBursts, KeepsTheEndOfAWeakPing) {
  PingParams p;
  p.text = "DL8ND I8VS RRR 73";
  p.lpm = 1000;
  p.rate = 22050;
  p.tone_hz = 1186.2;
  p.edge_s = 0.0009;
  p.snr_db = 3;
  p.seed = 2825407125;
  const Ping ping = testing::make_ping(p);
  const auto spans = find_bursts(ping.samples, ping.rate);
  ASSERT_FALSE(spans.empty());
  const auto& last = spans.back();
  EXPECT_GE(static_cast<double>(last.first + last.count) / ping.rate, ping.ping_end_s);
  const DecodedBurst d = decode_sound(ping.samples, ping.rate);
  EXPECT_NE(d.text.find("RRR 73"), std::string::npos) << d.text;
}

// A fluttering ping at 3 dB whose tone stands out of hardly any short frame: over a few tens of
// milliseconds its bins still stand above their floor, which finds it (nothing was found before).
TEST(DecoderBursts, FindsAPingTooFaintForAnyOneFrame) {
  PingParams p;
  p.text = "CQ OK0THL OK0THL";
  p.lpm = 1000;
  p.rate = 22050;
  p.tone_hz = 1420.87131;
  p.snr_db = 3;
  p.envelope = PingEnvelope::overdense;
  p.flutter_hz = 10.7511414;
  p.flutter_depth = 0.464464279;
  p.cut_end_dots = 4.12561902;
  p.seed = 3008414508;
  const Ping ping = testing::make_ping(p);
  const auto spans = find_bursts(ping.samples, ping.rate);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_LE(static_cast<double>(spans[0].first) / ping.rate, ping.ping_start_s);
  EXPECT_GE(static_cast<double>(spans[0].first + spans[0].count) / ping.rate, ping.ping_end_s);
  const DecodedBurst d = decode_sound(ping.samples, ping.rate);
  EXPECT_NEAR(d.lpm, p.lpm, 0.01 * p.lpm);
  EXPECT_NE(d.text.find("OK0TH"), std::string::npos) << d.text;
}

TEST(DecoderBursts, SplitsARecordingIntoPings) {
  const char* texts[] = {"CQ F6ABC", "DL1XYZ 26"};
  const uint32_t rate = 22050;
  std::vector<float> rec(static_cast<size_t>(rate) * 3, 0.0f);
  const auto noise =
      testing::white_noise(rate, testing::noise_rms_for(0.5, 15, rate), std::chrono::seconds{3}, 9);
  std::copy(noise.begin(), noise.end(), rec.begin());
  std::vector<std::pair<double, double>> sent;
  for (int i = 0; i < 2; ++i) {
    PingParams p;
    p.text = texts[i];
    p.lpm = 2000;
    p.rate = rate;
    p.tone_hz = i ? 1400 : 900;
    p.envelope = PingEnvelope::underdense;
    p.decay_s = 0.3;
    const Ping ping = testing::make_ping(p);
    const size_t at = static_cast<size_t>(0.3 * rate) + static_cast<size_t>(i) * rate * 3 / 2;
    for (size_t j = 0; j < ping.samples.size(); ++j) rec[at + j] += ping.samples[j];
    sent.push_back({static_cast<double>(at) / rate + ping.ping_start_s,
                    static_cast<double>(at) / rate + ping.ping_end_s});
  }
  const auto spans = find_bursts(rec, rate);
  ASSERT_EQ(spans.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_LE(static_cast<double>(spans[i].first) / rate, sent[i].first);
    EXPECT_GE(static_cast<double>(spans[i].first + spans[i].count) / rate, sent[i].second - 0.1);
    const auto d =
        decode_sound(std::span<const float>(rec).subspan(spans[i].first, spans[i].count), rate);
    EXPECT_EQ(d.text, texts[i]);
  }
}

}  // namespace
}  // namespace vela
