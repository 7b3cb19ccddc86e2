// The picture of one received burst for the operator: spectrogram around the tone, envelope with
// the decided marks, decoded characters under their elements, time axis and title, as a PNG.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vela::app {

// Times are seconds in the recording, on the same scale as PingPicture::start_s.
struct PlotMark {
  double start_s = 0, end_s = 0;  // a decided mark (one element)
};
struct PlotChar {
  double start_s = 0, end_s = 0;  // the span of the character's elements
  char c = '_';                   // '_' when unreadable
};

struct PingPicture {
  // Mono sound of the burst; empty for the DSR line: then no spectrogram, and the envelope is
  // drawn from the marks alone.
  std::span<const float> samples;
  uint32_t rate = 0;
  double start_s = 0;  // time of samples[0] (or of the burst's start without sound)
  // For the title and the analysis; NaN or 0 when unknown (the tone is then looked for in the
  // sound, the dot length taken from the shortest mark).
  double tone_hz = 0;
  double lpm = 0;
  double snr_db = 0;
  std::vector<PlotMark> marks;
  std::vector<PlotChar> chars;
  std::string text;
};

// Where the parts of the picture lie, in pixels, and the time span across the plots.
struct PingLayout {
  double left = 0, right = 0;                    // the plots' common x range
  double spectrum_top = 0, spectrum_bottom = 0;  // tone_hz + kPlotBandHz at the top
  double envelope_top = 0, envelope_bottom = 0;  // full envelope at the top, zero at the bottom
  double bars_top = 0, bars_bottom = 0;          // the marks
  double chars_top = 0, chars_bottom = 0;        // the characters
  double axis_y = 0;                             // the time axis line
  double t0 = 0, t1 = 0;                         // seconds in the recording at left and right
  double x_of(double t) const { return left + (t - t0) / (t1 - t0) * (right - left); }
};

// Half the width of the spectrogram's band around the tone.
inline constexpr double kPlotBandHz = 500;

// The layout of `p` in a picture of width x height.
PingLayout ping_layout(const PingPicture& p, int width, int height);

// Writes `path` as a PNG of width x height; false with a French sentence in `error` (which
// file, why, what to do).
bool draw_ping(const PingPicture& p, const std::string& path, std::string& error, int width = 1200,
               int height = 600);

}  // namespace vela::app
