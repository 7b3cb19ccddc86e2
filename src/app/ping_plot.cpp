// Drawing of a ping's picture with cairo: layout, spectrogram colours, envelope, marks,
// characters, time axis, title, and the PNG written with a sentence for each way it can fail.
#include "app/ping_plot.hpp"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "app/ping_signal.hpp"

namespace vela::app {

namespace {

constexpr int kSmallestWidth = 300, kSmallestHeight = 200, kLargestSide = 10000;
// The spectrogram shows at most this many dB below its peak, and nothing below the noise floor.
constexpr double kDynamicRangeDb = 60;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kPaper{1, 1, 1}, kShade{0.92, 0.92, 0.94}, kInk{0.1, 0.1, 0.15},
    kGrey{0.55, 0.55, 0.6}, kNight{0.02, 0.02, 0.08}, kEnvelopeFill{0.62, 0.74, 0.95},
    kEnvelopeLine{0.1, 0.25, 0.65}, kBar{0.9, 0.45, 0.0}, kUnreadable{0.8, 0.1, 0.1};

void set_colour(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// Dark for the noise floor, through purple, red and orange, to pale yellow for the peak: the
// brightness rises all the way, so the picture reads in grey too.
Rgb heat(double v) {
  static constexpr std::array<std::pair<double, Rgb>, 5> stops{{{0.0, kNight},
                                                                {0.35, {0.3, 0.05, 0.5}},
                                                                {0.65, {0.85, 0.25, 0.15}},
                                                                {0.85, {1.0, 0.7, 0.1}},
                                                                {1.0, {1.0, 1.0, 0.85}}}};
  v = std::clamp(v, 0.0, 1.0);
  for (size_t i = 1; i < stops.size(); ++i) {
    if (v <= stops[i].first) {
      const auto& [a, ca] = stops[i - 1];
      const auto& [b, cb] = stops[i];
      const double u = (v - a) / (b - a);
      return {ca.r + u * (cb.r - ca.r), ca.g + u * (cb.g - ca.g), ca.b + u * (cb.b - ca.b)};
    }
  }
  return stops.back().second;
}

bool known(double v) {
  return std::isfinite(v) && v > 0;
}

// A number the French way: `decimals` digits after a comma.
std::string french_number(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  std::string s = buffer;
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

// The dot length the analysis windows follow: from the speed (6 s / lpm, 6 ms at 1000 letters a
// minute), else the shortest mark, else 10 ms.
double dot_seconds(const PingPicture& p) {
  double dot = 0.010;
  if (known(p.lpm)) {
    dot = 6.0 / p.lpm;
  } else if (!p.marks.empty()) {
    dot = 1e9;
    for (const PlotMark& m : p.marks) dot = std::min(dot, m.end_s - m.start_s);
  }
  return std::clamp(dot, 0.002, 0.2);
}

double sound_end(const PingPicture& p) {
  return p.rate == 0 ? p.start_s : p.start_s + static_cast<double>(p.samples.size()) / p.rate;
}

// The sentence for a picture file that cannot be written.
std::string write_sentence(const std::string& path, int err) {
  std::string why;
  switch (err) {
    case ENOENT:
      why = "le dossier n'existe pas ; donner un chemin dans un dossier existant";
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      why = "accès refusé ; choisir un dossier où l'utilisateur peut écrire";
      break;
    case EISDIR:
      why = "c'est un dossier ; donner un nom de fichier, par exemple ping.png";
      break;
    case ENOTDIR:
      why = "une partie du chemin n'est pas un dossier ; vérifier le chemin";
      break;
    case ENOSPC:
    case EDQUOT:
      why = "le disque est plein ; libérer de la place, puis recommencer";
      break;
    default:
      why = "erreur système " + std::to_string(err) + " ; vérifier le chemin et le disque";
  }
  return "image « " + path + " » impossible à écrire : " + why + ".";
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Text with its left (align 0), centre (0.5) or right (1) on x and its baseline on y.
void show_text(cairo_t* cr, const std::string& text, double x, double y, double align = 0) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, x - align * e.x_advance, y);
  cairo_show_text(cr, text.c_str());
}

double text_width(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.x_advance;
}

void draw_title(cairo_t* cr, const PingPicture& p, const PingLayout& l, double tone_hz,
                bool tone_measured, double font) {
  std::string title = "Ping à " + french_number(p.start_s, 3) + " s";
  title += " · vitesse " + (known(p.lpm) ? french_number(p.lpm, 0) : std::string("?")) + " lpm";
  title +=
      " · S/B " +
      (std::isfinite(p.snr_db) && p.snr_db != 0 ? french_number(p.snr_db, 1) : std::string("?")) +
      " dB";
  title += " · tonalité " + (known(tone_hz) ? french_number(tone_hz, 0) : std::string("?")) +
           " Hz" + (known(tone_hz) && !tone_measured ? " (estimée)" : "");
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, font);
  set_colour(cr, kInk);
  if (!p.text.empty()) {
    // The decoded text after the figures, cut short with an ellipsis when it would not fit.
    const double room = l.right - l.left - text_width(cr, title + " · « »");
    std::string text = p.text;
    bool cut = false;
    while (!text.empty() && text_width(cr, "« " + text + (cut ? "…" : "") + " »") > room) {
      // One whole UTF-8 character off the end.
      while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
        text.pop_back();
      }
      if (!text.empty()) text.pop_back();
      cut = true;
    }
    if (cut) text += "…";
    title += " · « " + text + " »";
  }
  show_text(cr, title, l.left, l.spectrum_top - 0.45 * font);
}

// A small label in the top-left corner of a panel, on its own background.
void panel_label(cairo_t* cr, const std::string& text, double x, double y, double font, Rgb ink,
                 Rgb paper) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font);
  const double w = text_width(cr, text);
  set_colour(cr, paper);
  cairo_rectangle(cr, x, y, w + 0.8 * font, 1.5 * font);
  cairo_fill(cr);
  set_colour(cr, ink);
  show_text(cr, text, x + 0.4 * font, y + 1.1 * font);
}

void draw_spectrogram(cairo_t* cr, const PingPicture& p, const PingLayout& l, double tone_hz,
                      double dot_s, double font) {
  const double top = l.spectrum_top, bottom = l.spectrum_bottom;
  if (p.samples.empty()) {
    // The DSR line carries no sound: a plain panel that says so.
    set_colour(cr, kShade);
    cairo_rectangle(cr, l.left, top, l.right - l.left, bottom - top);
    cairo_fill(cr);
    panel_label(cr,
                "Pas de son (ligne DSR) : pas de spectrogramme, l'enveloppe est celle des marques",
                l.left + 4, top + 4, 0.8 * font, kInk, kShade);
    return;
  }
  set_colour(cr, kNight);
  cairo_rectangle(cr, l.left, top, l.right - l.left, bottom - top);
  cairo_fill(cr);
  const auto freq_y = [&](double hz) {
    return top + (tone_hz + kPlotBandHz - hz) / (2 * kPlotBandHz) * (bottom - top);
  };
  // The band's frequencies on the left.
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 0.8 * font);
  set_colour(cr, kInk);
  cairo_set_line_width(cr, 1);
  for (double hz : {tone_hz - kPlotBandHz, tone_hz, tone_hz + kPlotBandHz}) {
    const double y = std::clamp(freq_y(hz), top + 0.5, bottom - 0.5);
    cairo_move_to(cr, l.left - 6, y);
    cairo_line_to(cr, l.left, y);
    cairo_stroke(cr);
    show_text(cr, french_number(hz, 0) + " Hz", l.left - 9, y + 0.3 * font, 1);
  }

  const double x_end = std::min(l.right, l.x_of(sound_end(p)));
  const int columns = std::max(1, static_cast<int>(std::lround(x_end - l.left)));
  const Spectrogram s = spectrogram(p.samples, p.rate, tone_hz, kPlotBandHz, dot_s, columns);
  if (s.rows == 0) return;

  // Colours between the noise floor (the median power: most of the band is noise) and the peak.
  std::vector<float> sorted;
  for (float v : s.db) {
    if (std::isfinite(v)) sorted.push_back(v);
  }
  if (sorted.empty()) return;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  const double floor_db = sorted[sorted.size() / 2];
  const double peak_db = *std::max_element(sorted.begin(), sorted.end());
  const double low_db = std::max(floor_db, peak_db - kDynamicRangeDb);
  const double span_db = std::max(peak_db - low_db, 1.0);

  Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.columns, s.rows));
  cairo_surface_flush(image.get());
  unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  if (data == nullptr) return;
  for (int r = 0; r < s.rows; ++r) {
    // Image row 0 at the top: the highest frequency.
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(stride) * r);
    for (int c = 0; c < s.columns; ++c) {
      const float db = s.at(s.rows - 1 - r, c);
      const Rgb rgb = heat(std::isfinite(db) ? (db - low_db) / span_db : 0.0);
      const auto byte = [](double v) { return static_cast<uint32_t>(std::lround(v * 255)); };
      row[c] = byte(rgb.r) << 16 | byte(rgb.g) << 8 | byte(rgb.b);
    }
  }
  cairo_surface_mark_dirty(image.get());

  // Each image row covers one FFT bin: half a bin above the highest and below the lowest.
  const double bin_hz = s.rows > 1 ? (s.high_hz - s.low_hz) / (s.rows - 1) : 2 * kPlotBandHz;
  const double image_top = freq_y(s.high_hz + bin_hz / 2);
  const double image_bottom = freq_y(s.low_hz - bin_hz / 2);
  cairo_save(cr);
  cairo_rectangle(cr, l.left, top, l.right - l.left, bottom - top);
  cairo_clip(cr);
  cairo_translate(cr, l.left, image_top);
  cairo_scale(cr, (x_end - l.left) / s.columns, (image_bottom - image_top) / s.rows);
  cairo_set_source_surface(cr, image.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, s.columns, s.rows);
  cairo_fill(cr);
  cairo_restore(cr);
  panel_label(cr,
              "Spectrogramme : fenêtre de " + french_number(dot_s * 1000, 1) + " ms, " +
                  french_number(peak_db - low_db, 0) + " dB du bruit au maximum",
              l.left + 4, top + 4, 0.75 * font, {0.9, 0.9, 0.9}, kNight);
}

// The envelope at each pixel column of the plots: the largest value of the tone's amplitude in
// the column's time, or 1 inside a mark and 0 outside without sound; scaled to 1 at its peak.
std::vector<double> envelope_columns(const PingPicture& p, const PingLayout& l, double tone_hz,
                                     double dot_s) {
  const int columns = std::max(1, static_cast<int>(std::lround(l.right - l.left)));
  std::vector<double> out(static_cast<size_t>(columns), 0.0);
  const double column_s = (l.t1 - l.t0) / columns;
  if (p.samples.empty()) {
    for (const PlotMark& m : p.marks) {
      const auto a = std::max(0L, std::lround((m.start_s - l.t0) / column_s));
      const auto b = std::min<long>(columns, std::lround((m.end_s - l.t0) / column_s));
      for (long c = a; c < b; ++c) out[static_cast<size_t>(c)] = 1.0;
    }
    return out;
  }
  const Envelope env = tone_envelope(p.samples, p.rate, tone_hz, dot_s);
  const auto blocks = static_cast<double>(env.amplitude.size());
  const double block_s = static_cast<double>(env.step) / p.rate;
  for (int c = 0; c < columns; ++c) {
    // The blocks the column's time overlaps, at least the one under its middle.
    const double from = (l.t0 + c * column_s - p.start_s) / block_s;
    const double to = (l.t0 + (c + 1) * column_s - p.start_s) / block_s;
    if (to <= 0 || from >= blocks) continue;
    const auto a = static_cast<size_t>(std::clamp(std::floor(from), 0.0, blocks - 1));
    const auto b =
        static_cast<size_t>(std::clamp(std::ceil(to), static_cast<double>(a + 1), blocks));
    for (size_t i = a; i < b; ++i) out[c] = std::max(out[c], static_cast<double>(env.amplitude[i]));
  }
  const double peak = *std::max_element(out.begin(), out.end());
  if (peak > 0) {
    for (double& v : out) v /= peak;
  }
  return out;
}

void draw_envelope(cairo_t* cr, const PingPicture& p, const PingLayout& l, double tone_hz,
                   double dot_s, double font) {
  const double top = l.envelope_top, bottom = l.envelope_bottom;
  set_colour(cr, kGrey);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, l.left + 0.5, top + 0.5, l.right - l.left - 1, bottom - top - 1);
  cairo_stroke(cr);
  const std::vector<double> env = envelope_columns(p, l, tone_hz, dot_s);
  // A little headroom above the peak so that the line stays inside the frame.
  const double height = 0.92 * (bottom - top);
  cairo_move_to(cr, l.left, bottom);
  for (size_t c = 0; c < env.size(); ++c) {
    cairo_line_to(cr, l.left + static_cast<double>(c) + 0.5, bottom - env[c] * height);
  }
  cairo_line_to(cr, l.left + static_cast<double>(env.size()), bottom);
  cairo_close_path(cr);
  set_colour(cr, kEnvelopeFill);
  cairo_fill_preserve(cr);
  set_colour(cr, kEnvelopeLine);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // The panel's name up the left margin, clear of the curve.
  cairo_save(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 0.8 * font);
  set_colour(cr, kInk);
  cairo_translate(cr, l.left - 0.6 * font, (top + bottom) / 2);
  cairo_rotate(cr, -std::numbers::pi / 2);
  show_text(cr, p.samples.empty() ? "Marques" : "Enveloppe", 0, 0, 0.5);
  cairo_restore(cr);

  // The decided marks as bars under the envelope; any before the sound's start stay out of the
  // margin.
  cairo_save(cr);
  cairo_rectangle(cr, l.left, l.bars_top, l.right - l.left, l.bars_bottom - l.bars_top);
  cairo_clip(cr);
  set_colour(cr, kBar);
  for (const PlotMark& m : p.marks) {
    const double a = l.x_of(m.start_s), b = l.x_of(m.end_s);
    cairo_rectangle(cr, a, l.bars_top, std::max(b - a, 1.0), l.bars_bottom - l.bars_top);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

void draw_chars(cairo_t* cr, const PingPicture& p, const PingLayout& l, double font) {
  cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 1.3 * font);
  const double bracket_y = l.chars_top + 0.5;
  const double baseline = l.chars_bottom - 0.25 * (l.chars_bottom - l.chars_top);
  cairo_save(cr);
  cairo_rectangle(cr, l.left, l.chars_top, l.right - l.left, l.chars_bottom - l.chars_top);
  cairo_clip(cr);
  for (const PlotChar& ch : p.chars) {
    const double a = l.x_of(ch.start_s), b = l.x_of(ch.end_s);
    // A bracket over the elements the character was read from.
    set_colour(cr, kGrey);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, a + 0.5, bracket_y + 4);
    cairo_line_to(cr, a + 0.5, bracket_y);
    cairo_line_to(cr, b - 0.5, bracket_y);
    cairo_line_to(cr, b - 0.5, bracket_y + 4);
    cairo_stroke(cr);
    set_colour(cr, ch.c == '_' ? kUnreadable : kInk);
    show_text(cr, std::string(1, ch.c), (a + b) / 2, baseline, 0.5);
  }
  cairo_restore(cr);
}

// Ticks every 1, 2 or 5 x 10^k ms, no more than about a dozen, in ms from the picture's start.
void draw_time_axis(cairo_t* cr, const PingPicture& p, const PingLayout& l, double font) {
  set_colour(cr, kInk);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, l.left, l.axis_y + 0.5);
  cairo_line_to(cr, l.right, l.axis_y + 0.5);
  cairo_stroke(cr);
  const double span_ms = (l.t1 - l.t0) * 1000;
  double step = 1;
  for (double decade = 1; span_ms / step > 12; decade *= 10) {
    for (double m : {1.0, 2.0, 5.0}) {
      step = m * decade;
      if (span_ms / step <= 12) break;
    }
  }
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 0.8 * font);
  for (double ms = 0; ms <= span_ms + 1e-9; ms += step) {
    const double x = std::round(l.x_of(l.t0 + ms / 1000)) + 0.5;
    cairo_move_to(cr, x, l.axis_y);
    cairo_line_to(cr, x, l.axis_y + 6);
    cairo_stroke(cr);
    show_text(cr, french_number(ms, 0), x, l.axis_y + 7 + font, 0.5);
  }
  show_text(
      cr,
      "ms depuis le début du ping (" + french_number(p.start_s, 3) + " s dans l'enregistrement)",
      (l.left + l.right) / 2, l.axis_y + 8 + 2.2 * font, 0.5);
}

// Writes the surface to `path` through our own file, so that a failure has its errno.
bool write_png(cairo_surface_t* surface, const std::string& path, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = write_sentence(path, errno);
    return false;
  }
  struct Sink {
    FILE* file;
    int err = 0;
  } sink{file};
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* s = static_cast<Sink*>(closure);
        if (std::fwrite(data, 1, length, s->file) == length) return CAIRO_STATUS_SUCCESS;
        s->err = errno;
        return CAIRO_STATUS_WRITE_ERROR;
      },
      &sink);
  if (std::fclose(file) != 0 && sink.err == 0) sink.err = errno;
  if (status != CAIRO_STATUS_SUCCESS || sink.err != 0) {
    // No half-written picture is left behind.
    std::remove(path.c_str());
    error = write_sentence(path, sink.err != 0 ? sink.err : EIO);
    return false;
  }
  return true;
}

}  // namespace

PingLayout ping_layout(const PingPicture& p, int width, int height) {
  PingLayout l;
  const double w = width, h = height;
  l.left = std::round(0.07 * w);
  l.right = w - std::round(0.02 * w);
  l.spectrum_top = std::round(0.08 * h);
  l.spectrum_bottom = std::round(0.5 * h);
  l.envelope_top = std::round(0.52 * h);
  l.envelope_bottom = std::round(0.73 * h);
  l.bars_top = l.envelope_bottom + std::round(0.01 * h);
  l.bars_bottom = l.bars_top + std::round(0.025 * h);
  l.chars_top = l.bars_bottom + std::round(0.01 * h);
  l.chars_bottom = std::round(0.85 * h);
  l.axis_y = std::round(0.865 * h);

  l.t0 = p.start_s;
  double end = sound_end(p);
  for (const PlotMark& m : p.marks) end = std::max(end, m.end_s);
  for (const PlotChar& c : p.chars) end = std::max(end, c.end_s);
  // Without sound the marks alone give the length: a little room after the last one.
  if (p.samples.empty()) end += 0.05 * (end - l.t0);
  l.t1 = end > l.t0 ? end : l.t0 + 0.1;
  return l;
}

bool draw_ping(const PingPicture& p, const std::string& path, std::string& error, int width,
               int height) {
  if (width < kSmallestWidth || height < kSmallestHeight || width > kLargestSide ||
      height > kLargestSide) {
    error = "image « " + path + " » : une taille de " + std::to_string(width) + " x " +
            std::to_string(height) + " pixels n'est pas possible ; donner de " +
            std::to_string(kSmallestWidth) + " x " + std::to_string(kSmallestHeight) + " à " +
            std::to_string(kLargestSide) + " x " + std::to_string(kLargestSide) + " pixels.";
    return false;
  }
  if (!p.samples.empty() && p.rate == 0) {
    error = "image « " + path +
            " » : le son du ping n'a pas de fréquence d'échantillonnage ; donner la fréquence "
            "du fichier son.";
    return false;
  }
  const bool tone_measured = known(p.tone_hz);
  double tone_hz = tone_measured ? p.tone_hz : strongest_tone(p.samples, p.rate);
  const bool tone_found = known(tone_hz);
  if (!tone_found) tone_hz = 1000;
  const double dot_s = dot_seconds(p);
  const PingLayout l = ping_layout(p, width, height);
  const double font = 16 * std::min(width / 1200.0, height / 600.0);

  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  Context cr(cairo_create(surface.get()));
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    error = "image « " + path +
            " » : mémoire insuffisante pour la dessiner ; donner une taille "
            "plus petite.";
    return false;
  }
  set_colour(cr.get(), kPaper);
  cairo_paint(cr.get());
  draw_title(cr.get(), p, l, tone_found ? tone_hz : 0, tone_measured, font);
  draw_spectrogram(cr.get(), p, l, tone_hz, dot_s, font);
  draw_envelope(cr.get(), p, l, tone_hz, dot_s, font);
  draw_chars(cr.get(), p, l, font);
  draw_time_axis(cr.get(), p, l, font);
  cairo_surface_flush(surface.get());
  return write_png(surface.get(), path, error);
}

}  // namespace vela::app
