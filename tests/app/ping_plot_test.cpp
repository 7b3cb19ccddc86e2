// Tests of the picture of a ping: bursts of Morse in noise drawn to PNG files and read back pixel
// by pixel (the tone in the spectrogram, the envelope, the bars and the characters at the marks'
// times), a long recording, the DSR line without sound, and what cannot be drawn or written.
#include "app/ping_plot.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "support/soundcard_files.hpp"
#include "support/soundcard_signals.hpp"

namespace vela::testing {
namespace {

using app::draw_ping;
using app::PingLayout;
using app::PingPicture;
using app::PlotChar;
using app::PlotMark;
using platform::Nanos;

// Cairo and fontconfig keep the fonts and the font configuration they have loaded for the whole
// run; both are emptied after the last test so that the leak checker of the sanitizer builds
// sees only real leaks.
class CairoCaches : public ::testing::Environment {
 public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
};
[[maybe_unused]] const auto* const cairo_caches =
    ::testing::AddGlobalTestEnvironment(new CairoCaches);

struct Pixel {
  double r, g, b;
  double luminance() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
};

// A PNG read back with cairo.
class Png {
 public:
  explicit Png(const std::string& path)
      : surface_(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy) {}
  bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_.get()); }
  int height() const { return cairo_image_surface_get_height(surface_.get()); }
  Pixel at(double x, double y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    const int stride = cairo_image_surface_get_stride(surface_.get());
    const auto px = static_cast<int>(x), py = static_cast<int>(y);
    uint32_t v;
    std::memcpy(&v, data + py * stride + 4 * px, 4);
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
  }

 private:
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface_;
};

// Draws `p` at width x height into `dir` and reads the file back; a failure to draw or to read
// fails the test and leaves a picture whose ok() is false.
Png drawn(const PingPicture& p, const TempDir& dir, int width = 1200, int height = 600) {
  const std::string path = dir.file("ping.png");
  std::string error;
  EXPECT_TRUE(draw_ping(p, path, error, width, height)) << error;
  Png png(path);
  EXPECT_TRUE(png.ok());
  EXPECT_EQ(png.width(), width);
  EXPECT_EQ(png.height(), height);
  return png;
}

bool is_bar(Pixel p) {
  return p.r > 0.8 && p.g > 0.3 && p.g < 0.6 && p.b < 0.15;
}
bool is_paper(Pixel p) {
  return p.r > 0.97 && p.g > 0.97 && p.b > 0.97;
}

struct BurstCase {
  const char* name;
  const char* text;
  uint32_t rate;
  double tone_hz;
  double dot_ms;
  double snr_db;   // over the whole band, 0 to rate / 2
  double start_s;  // of the sound in the recording
  bool speed_and_tone_known;
};

void PrintTo(const BurstCase& c, std::ostream* os) {
  *os << c.name;
}

// A burst of `text` with 100 ms of noise before and after, its marks and characters in
// recording time, and the picture to draw of it.
class Burst {
 public:
  explicit Burst(const BurstCase& c) : case_(c) {
    const auto dot =
        std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(c.dot_ms / 1000));
    const Nanos lead = std::chrono::milliseconds{100};
    Nanos length{};
    std::vector<platform::Mark> keyed;
    for (const auto& m : morse_marks(c.text, dot, &length))
      keyed.push_back({m.start + lead, m.end + lead});
    KeyedTone k;
    k.rate = c.rate;
    k.tone_hz = c.tone_hz;
    k.snr_db = c.snr_db;
    k.edge_s = 0.0005;
    sound_ = render_keyed(k, keyed, length + 2 * lead).samples;
    seconds_ = static_cast<double>(sound_.size()) / c.rate;

    p_.samples = sound_;
    p_.rate = c.rate;
    p_.start_s = c.start_s;
    p_.tone_hz = c.speed_and_tone_known ? c.tone_hz : NAN;
    p_.lpm = c.speed_and_tone_known ? 6000 / c.dot_ms : 0;
    p_.snr_db = c.snr_db;
    p_.text = c.text;
    for (const auto& m : keyed)
      p_.marks.push_back({c.start_s + to_s(m.start), c.start_s + to_s(m.end)});
    // The characters: runs of marks less than two dots apart, one for each letter of the text.
    std::string letters;
    for (char ch : std::string(c.text)) {
      if (ch != ' ') letters += ch;
    }
    for (size_t i = 0; i < p_.marks.size(); ++i) {
      if (i == 0 || p_.marks[i].start_s - p_.marks[i - 1].end_s > 2 * c.dot_ms / 1000) {
        p_.chars.push_back({p_.marks[i].start_s, p_.marks[i].end_s, letters[p_.chars.size()]});
      }
      p_.chars.back().end_s = p_.marks[i].end_s;
    }
  }
  Burst(const Burst&) = delete;
  Burst& operator=(const Burst&) = delete;

  PingPicture& picture() { return p_; }
  double seconds() const { return seconds_; }
  double dot_s() const { return case_.dot_ms / 1000; }

 private:
  BurstCase case_;
  std::vector<float> sound_;
  double seconds_ = 0;
  PingPicture p_;
};

// The middles of the marks, and of the gaps between them at least `min_dots` long.
std::vector<double> mark_middles(const PingPicture& p) {
  std::vector<double> t;
  for (const PlotMark& m : p.marks) t.push_back((m.start_s + m.end_s) / 2);
  return t;
}
std::vector<double> gap_middles(const PingPicture& p, double min_s) {
  std::vector<double> t;
  for (size_t i = 1; i < p.marks.size(); ++i) {
    if (p.marks[i].start_s - p.marks[i - 1].end_s >= min_s - 1e-9) {
      t.push_back((p.marks[i - 1].end_s + p.marks[i].start_s) / 2);
    }
  }
  return t;
}

// x of a time by the picture's own time scale: t0 at the plots' left edge, t1 at their right.
double x_at(const PingLayout& l, double t0, double t1, double t) {
  return l.left + (t - t0) / (t1 - t0) * (l.right - l.left);
}

// The bars lie under the marks and nowhere else: inside each mark's ends, paper just outside
// them and in the middle of every gap.
void expect_bars_at_marks(const Png& png, const PingPicture& p, const PingLayout& l, double t0,
                          double t1) {
  const double y = (l.bars_top + l.bars_bottom) / 2;
  for (size_t i = 0; i < p.marks.size(); ++i) {
    const double a = x_at(l, t0, t1, p.marks[i].start_s), b = x_at(l, t0, t1, p.marks[i].end_s);
    EXPECT_TRUE(is_bar(png.at(a + 1.5, y))) << "start of mark " << i << " at x " << a;
    EXPECT_TRUE(is_bar(png.at(b - 1.5, y))) << "end of mark " << i << " at x " << b;
    EXPECT_TRUE(is_paper(png.at(a - 2.5, y))) << "before mark " << i << " at x " << a;
    EXPECT_TRUE(is_paper(png.at(b + 2.5, y))) << "after mark " << i << " at x " << b;
  }
  for (double t : gap_middles(p, 0)) {
    EXPECT_TRUE(is_paper(png.at(x_at(l, t0, t1, t), y))) << "gap at " << t << " s";
  }
}

// The envelope reaches above half the panel inside the marks and stays below it in the gaps of
// three dots and more.
void expect_envelope_follows_marks(const Png& png, const PingPicture& p, const PingLayout& l,
                                   double t0, double t1, double dot_s) {
  const double y = (l.envelope_top + l.envelope_bottom) / 2;
  for (double t : mark_middles(p)) {
    EXPECT_FALSE(is_paper(png.at(x_at(l, t0, t1, t), y))) << "mark at " << t << " s";
  }
  for (double t : gap_middles(p, 3 * dot_s)) {
    EXPECT_TRUE(is_paper(png.at(x_at(l, t0, t1, t), y))) << "gap at " << t << " s";
  }
}

// Each character is written under the middle of its elements, and nothing between characters.
void expect_chars_under_elements(const Png& png, const PingPicture& p, const PingLayout& l,
                                 double t0, double t1, double dot_s) {
  const auto ink_between = [&](double x_from, double x_to) {
    for (double y = l.chars_top + 6; y < l.chars_bottom; ++y) {
      for (double x = x_from; x <= x_to; ++x) {
        if (!is_paper(png.at(x, y))) return true;
      }
    }
    return false;
  };
  for (const PlotChar& c : p.chars) {
    const double middle = x_at(l, t0, t1, (c.start_s + c.end_s) / 2);
    EXPECT_TRUE(ink_between(middle - 5, middle + 5)) << "'" << c.c << "' at x " << middle;
  }
  for (double t : gap_middles(p, 3 * dot_s)) {
    const double x = x_at(l, t0, t1, t);
    EXPECT_FALSE(ink_between(x - 1, x + 1)) << "between characters at " << t << " s";
  }
}

class PingPlotBursts : public ::testing::TestWithParam<BurstCase> {};

TEST_P(PingPlotBursts, ShowTheToneEnvelopeMarksAndCharactersWhereTheyAre) {
  Burst burst(GetParam());
  const PingPicture& p = burst.picture();
  TempDir dir;
  const Png png = drawn(p, dir);
  ASSERT_TRUE(png.ok());
  const PingLayout l = app::ping_layout(p, 1200, 600);
  const double t0 = p.start_s, t1 = p.start_s + burst.seconds();
  EXPECT_DOUBLE_EQ(l.t0, t0);
  EXPECT_NEAR(l.t1, t1, 1e-9);
  EXPECT_GT(l.right - l.left, 1000);  // readable at this size: most of the width is plot

  // The tone's row (the band's middle) is brighter in the middle of every mark than in the
  // middle of every gap of three dots and more; 400 Hz off the tone stays dark in the marks.
  const double tone_y = (l.spectrum_top + l.spectrum_bottom) / 2;
  const double off_y = l.spectrum_top + 0.1 * (l.spectrum_bottom - l.spectrum_top);
  double darkest_mark = 1, brightest_gap = 0;
  for (double t : mark_middles(p)) {
    const double x = x_at(l, t0, t1, t);
    darkest_mark = std::min(darkest_mark, png.at(x, tone_y).luminance());
    EXPECT_LT(png.at(x, off_y).luminance(), png.at(x, tone_y).luminance() - 0.3)
        << "400 Hz above the tone at " << t << " s";
  }
  for (double t : gap_middles(p, 3 * burst.dot_s())) {
    brightest_gap = std::max(brightest_gap, png.at(x_at(l, t0, t1, t), tone_y).luminance());
  }
  EXPECT_GT(darkest_mark, brightest_gap + 0.3);

  expect_envelope_follows_marks(png, p, l, t0, t1, burst.dot_s());
  expect_bars_at_marks(png, p, l, t0, t1);
  expect_chars_under_elements(png, p, l, t0, t1, burst.dot_s());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PingPlotBursts,
    ::testing::Values(
        BurstCase{"Clean1000LpmAt48k", "QQ1QQ", 48000, 1000, 6, INFINITY, 0, true},
        BurstCase{"NoisyLaterInTheRecording", "K 26", 48000, 1200, 6, 0, 12.5, true},
        BurstCase{"SlowerAt8k", "TEST", 8000, 700, 12, 5, 3.25, true},
        // No speed nor tone given: the tone is found in the sound, the dot is the shortest mark.
        BurstCase{"SpeedAndToneUnknown", "PARIS", 22050, 900, 8, 10, 1.0, false}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(PingPlot, ToneAwayFromTheGivenPitchShowsAboveTheMiddle) {
  // The sound is at 1200 Hz but the picture is told 1000 Hz: the bright row is 200 Hz above the
  // middle of the band (higher frequencies higher up), and the middle stays dark.
  Burst burst({"tone", "TT", 48000, 1200, 6, 10, 0, true});
  PingPicture& p = burst.picture();
  p.tone_hz = 1000;
  TempDir dir;
  const Png png = drawn(p, dir);
  ASSERT_TRUE(png.ok());
  const PingLayout l = app::ping_layout(p, 1200, 600);
  const double height = l.spectrum_bottom - l.spectrum_top;
  const double middle = l.spectrum_top + height / 2;
  const double tone_y = middle - 200.0 / (2 * app::kPlotBandHz) * height;
  for (double t : mark_middles(p)) {
    const double x = x_at(l, l.t0, l.t1, t);
    EXPECT_GT(png.at(x, tone_y).luminance(), png.at(x, middle).luminance() + 0.3);
    EXPECT_GT(png.at(x, tone_y).luminance(),
              png.at(x, middle + (middle - tone_y)).luminance() + 0.3);
  }
}

TEST(PingPlot, AShortMarkInALongRecordingIsNotLostBetweenColumns) {
  // One dash of 18 ms in a minute of noise: a pixel column spans about 54 ms, and the dash lies
  // early in its column, away from the column's middle.
  constexpr double kSeconds = 60;
  KeyedTone k;
  k.rate = 8000;
  k.snr_db = 10;
  PingPicture p;
  p.rate = k.rate;
  p.tone_hz = k.tone_hz;
  p.lpm = 1000;
  const PingLayout first = app::ping_layout(p, 1200, 600);
  const double column_s = kSeconds / std::round(first.right - first.left);
  const double start = 550 * column_s + 0.002;
  const Nanos a{std::llround(start * 1e9)}, b{std::llround((start + 0.018) * 1e9)};
  const auto sound = render_keyed(k, {{a, b}}, std::chrono::seconds{60}).samples;
  p.samples = sound;
  p.marks = {{start, start + 0.018}};
  TempDir dir;
  const Png png = drawn(p, dir);
  ASSERT_TRUE(png.ok());
  const PingLayout l = app::ping_layout(p, 1200, 600);
  const double x = x_at(l, 0, kSeconds, start + 0.009), before = x_at(l, 0, kSeconds, start - 1);
  const double tone_y = (l.spectrum_top + l.spectrum_bottom) / 2;
  const double envelope_y = (l.envelope_top + l.envelope_bottom) / 2;
  EXPECT_GT(png.at(x, tone_y).luminance(), png.at(before, tone_y).luminance() + 0.3);
  EXPECT_FALSE(is_paper(png.at(x, envelope_y)));
  EXPECT_TRUE(is_paper(png.at(before, envelope_y)));
}

TEST(PingPlot, DsrLineWithoutSoundDrawsTheMarksAlone) {
  Burst burst({"dsr", "QQ1QQ", 48000, 1000, 6, INFINITY, 5.0, true});
  PingPicture& p = burst.picture();
  p.samples = {};
  p.rate = 0;
  p.tone_hz = NAN;
  TempDir dir;
  const Png png = drawn(p, dir);
  ASSERT_TRUE(png.ok());
  const PingLayout l = app::ping_layout(p, 1200, 600);
  EXPECT_DOUBLE_EQ(l.t0, 5.0);
  EXPECT_GE(l.t1, p.marks.back().end_s);
  expect_bars_at_marks(png, p, l, l.t0, l.t1);
  expect_envelope_follows_marks(png, p, l, l.t0, l.t1, 0.006);
  expect_chars_under_elements(png, p, l, l.t0, l.t1, 0.006);
  // No spectrogram: the band's middle is the same at the marks as in the gaps.
  const double tone_y = (l.spectrum_top + l.spectrum_bottom) / 2;
  const double gap = png.at(x_at(l, l.t0, l.t1, gap_middles(p, 0).front()), tone_y).luminance();
  for (double t : mark_middles(p)) {
    EXPECT_NEAR(png.at(x_at(l, l.t0, l.t1, t), tone_y).luminance(), gap, 0.02);
  }
}

TEST(PingPlot, OtherSizesKeepTheirSize) {
  Burst burst({"size", "K", 48000, 1000, 6, 10, 0, true});
  TempDir dir;
  for (auto [w, h] : {std::pair{800, 400}, std::pair{1920, 1080}}) {
    const Png png = drawn(burst.picture(), dir, w, h);
    ASSERT_TRUE(png.ok());
    const PingLayout l = app::ping_layout(burst.picture(), w, h);
    expect_bars_at_marks(png, burst.picture(), l, l.t0, l.t1);
  }
}

TEST(PingPlot, NotANumberInTheSoundIsSilence) {
  Burst burst({"nan", "TT", 48000, 1000, 6, 10, 0, true});
  PingPicture& p = burst.picture();
  std::vector<float> damaged(p.samples.begin(), p.samples.end());
  for (size_t i = 0; i < damaged.size(); i += 997) damaged[i] = NAN;
  damaged[damaged.size() / 2] = INFINITY;
  p.samples = damaged;
  TempDir dir;
  const Png png = drawn(p, dir);
  ASSERT_TRUE(png.ok());
  const PingLayout l = app::ping_layout(p, 1200, 600);
  expect_envelope_follows_marks(png, p, l, l.t0, l.t1, 0.006);
}

struct BadPath {
  const char* name;
  std::string (*path)(const TempDir&);
  const char* reason;
};

void PrintTo(const BadPath& b, std::ostream* os) {
  *os << b.name;
}

class PingPlotUnwritable : public ::testing::TestWithParam<BadPath> {};

TEST_P(PingPlotUnwritable, SaysWhichFileAndWhy) {
  Burst burst({"bad", "K", 8000, 1000, 6, 10, 0, true});
  TempDir dir;
  std::ofstream(dir.file("plain.txt")) << "not a folder";
  const std::string path = GetParam().path(dir);
  std::string error;
  EXPECT_FALSE(draw_ping(burst.picture(), path, error));
  EXPECT_NE(error.find("« " + path + " »"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_EQ(error.back(), '.') << error;
  if (std::filesystem::is_directory(dir.file("missing"))) ADD_FAILURE() << "folder made";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PingPlotUnwritable,
    ::testing::Values(
        BadPath{"MissingFolder", [](const TempDir& d) { return d.file("missing/ping.png"); },
                "le dossier n'existe pas"},
        BadPath{"AFolder", [](const TempDir& d) { return d.file(""); }, "c'est un dossier"},
        BadPath{"UnderAFile", [](const TempDir& d) { return d.file("plain.txt/ping.png"); },
                "n'est pas un dossier"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(PingPlot, ImpossibleSizesAreRefusedWithoutAFile) {
  Burst burst({"small", "K", 8000, 1000, 6, 10, 0, true});
  TempDir dir;
  for (auto [w, h] :
       {std::pair{0, 0}, std::pair{100, 600}, std::pair{1200, -5}, std::pair{20000, 600}}) {
    const std::string path = dir.file("size.png");
    std::string error;
    EXPECT_FALSE(draw_ping(burst.picture(), path, error, w, h)) << w << " x " << h;
    EXPECT_NE(error.find("« " + path + " »"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(PingPlot, SoundWithoutRateIsRefused) {
  Burst burst({"rate", "K", 8000, 1000, 6, 10, 0, true});
  burst.picture().rate = 0;
  TempDir dir;
  std::string error;
  EXPECT_FALSE(draw_ping(burst.picture(), dir.file("rate.png"), error));
  EXPECT_NE(error.find("fréquence d'échantillonnage"), std::string::npos) << error;
}

}  // namespace
}  // namespace vela::testing
