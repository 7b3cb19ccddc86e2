// The dot grid fitted to the marks by least squares, and the Viterbi search that reads the grid's
// slots as characters of the Morse table.
#include "receiver/decoder_timing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "morse/table.hpp"

namespace vela::decoder {

namespace {

// A space longer than this many dots is a pause: the sender's timing does not carry across it.
constexpr double kPauseDots = 8.5;
// Slots kept before the first mark and after the last one (and around a pause).
constexpr long kMargin = 4;
constexpr long kPauseMargin = 2;
// An edge farther than this (in dots) from its grid point is left out of the next fit.
constexpr double kOutlier = 0.35;

double mark_units(double u) {
  if (u > 4.5) return std::round(u);
  return u < 2.0 ? 1.0 : 3.0;
}

double space_units(double u) {
  if (u < 2.0) return 1.0;
  return u < 5.0 ? 3.0 : 7.0;
}

double capped_square(double e) {
  return std::min(e * e, 1.0);
}

struct Edge {
  double t;
  double k;  // whole dots from the first edge
  int segment;
  double weight;
};

struct Fit {
  std::vector<double> a;  // per segment
  double b = 0, c = 0;
  double at(int segment, double k) const {
    return a[static_cast<size_t>(segment)] + b * k + c * k * k;
  }
  double units(int segment, double t) const {
    double k = (t - a[static_cast<size_t>(segment)]) / b;
    for (int i = 0; i < 3; ++i) k = (t - a[static_cast<size_t>(segment)] - c * k * k) / b;
    return k;
  }
};

// Solves the normal equations m x = v (n unknowns) by elimination with partial pivoting.
bool solve(std::vector<double>& m, std::vector<double>& v, size_t n) {
  for (size_t col = 0; col < n; ++col) {
    size_t piv = col;
    for (size_t r = col + 1; r < n; ++r) {
      if (std::abs(m[r * n + col]) > std::abs(m[piv * n + col])) piv = r;
    }
    if (std::abs(m[piv * n + col]) < 1e-18) return false;
    if (piv != col) {
      for (size_t j = 0; j < n; ++j) std::swap(m[col * n + j], m[piv * n + j]);
      std::swap(v[col], v[piv]);
    }
    for (size_t r = col + 1; r < n; ++r) {
      const double f = m[r * n + col] / m[col * n + col];
      for (size_t j = col; j < n; ++j) m[r * n + j] -= f * m[col * n + j];
      v[r] -= f * v[col];
    }
  }
  for (size_t i = n; i-- > 0;) {
    double s = v[i];
    for (size_t j = i + 1; j < n; ++j) s -= m[i * n + j] * v[j];
    v[i] = s / m[i * n + i];
  }
  return true;
}

// Least squares of t = a[segment] + b k (+ c k^2 when `drift`), k scaled for conditioning.
std::optional<Fit> fit_edges(const std::vector<Edge>& edges, int segments, bool drift) {
  double scale = 1;
  for (const Edge& e : edges) scale = std::max(scale, std::abs(e.k));
  const size_t s = static_cast<size_t>(segments);
  const size_t n = s + (drift ? 2 : 1);
  std::vector<double> m(n * n, 0.0), v(n, 0.0);
  std::vector<double> row(n);
  for (const Edge& e : edges) {
    if (e.weight <= 0) continue;
    std::fill(row.begin(), row.end(), 0.0);
    const double x = e.k / scale;
    row[static_cast<size_t>(e.segment)] = 1;
    row[s] = x;
    if (drift) row[s + 1] = x * x;
    for (size_t i = 0; i < n; ++i) {
      if (row[i] == 0) continue;
      for (size_t j = 0; j < n; ++j) m[i * n + j] += e.weight * row[i] * row[j];
      v[i] += e.weight * row[i] * e.t;
    }
  }
  if (!solve(m, v, n)) return std::nullopt;
  Fit f;
  f.a.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(s));
  f.b = v[s] / scale;
  f.c = drift ? v[s + 1] / (scale * scale) : 0.0;
  if (!(f.b > 0)) return std::nullopt;
  return f;
}

}  // namespace

double run_misfit(const std::vector<Run>& marks, double dot) {
  double cost = 0;
  size_t terms = 0;
  for (size_t i = 0; i < marks.size(); ++i) {
    const double d = (marks[i].end - marks[i].start) / dot;
    cost += capped_square(d - mark_units(std::min(d, 4.5)));
    ++terms;
    if (i == 0) continue;
    const double s = (marks[i].start - marks[i - 1].end) / dot;
    cost += s > kPauseDots ? 0.3 : capped_square(s - space_units(s));
    ++terms;
  }
  return terms ? cost / static_cast<double>(terms) : 1.0;
}

std::optional<Grid> fit_grid(const std::vector<Run>& marks, double min_dot, double max_dot,
                             double begin, double end) {
  if (marks.size() < 3) return std::nullopt;
  // Coarse dot: the best fit of all runs to whole dots. A small preference for the longer dot
  // settles texts that read as well at a third of it (all dots read as dashes).
  double best = 0, best_cost = INFINITY;
  const double top = max_dot * 1.2;
  for (double t = min_dot / 1.2; t <= top; t *= 1.004) {
    const double cost = run_misfit(marks, t) + 0.005 * std::log(top / t);
    if (cost < best_cost) {
      best_cost = cost;
      best = t;
    }
  }
  for (double t = best / 1.005; t <= best * 1.005; t *= 1.0005) {
    const double cost = run_misfit(marks, t) + 0.005 * std::log(top / t);
    if (cost < best_cost) {
      best_cost = cost;
      best = t;
    }
  }
  const double dot = best;

  // Whole dots between successive edges, run by run; a pause starts a new segment.
  std::vector<Edge> edges;
  double k = 0;
  int segment = 0;
  for (size_t i = 0; i < marks.size(); ++i) {
    if (i > 0) {
      const double s = (marks[i].start - marks[i - 1].end) / dot;
      if (s > kPauseDots) {
        ++segment;
        k += std::round(s);
      } else {
        k += space_units(s);
      }
    }
    edges.push_back({marks[i].start, k, segment, 1.0});
    k += mark_units((marks[i].end - marks[i].start) / dot);
    edges.push_back({marks[i].end, k, segment, 1.0});
  }
  const int segments = segment + 1;
  const bool drift = edges.back().k - edges.front().k >= 60 && edges.size() >= 20;

  std::optional<Fit> fit;
  for (int round = 0; round < 4; ++round) {
    fit = fit_edges(edges, segments, drift);
    if (!fit) return std::nullopt;
    if (round == 2) {
      // Edge by edge on the fitted grid, which corrects a run miscounted on its own.
      for (Edge& e : edges) e.k = std::round(fit->units(e.segment, e.t));
    }
    size_t kept = 0;
    for (Edge& e : edges) {
      const double r = e.t - fit->at(e.segment, e.k);
      e.weight = std::abs(r) < kOutlier * fit->b ? 1.0 : 0.0;
      kept += e.weight > 0 ? 1 : 0;
    }
    if (kept < 4) return std::nullopt;
  }

  Grid g;
  double sq = 0, w = 0;
  for (const Edge& e : edges) {
    const double r = (e.t - fit->at(e.segment, e.k)) / fit->b;
    sq += std::min(r * r, kOutlier * kOutlier);
    w += 1;
  }
  g.misfit = sq / w;
  g.fitted_edges = edges.size();
  // Slots segment by segment, with pause slots between.
  for (int s = 0; s < segments; ++s) {
    double kmin = INFINITY, kmax = -INFINITY;
    for (const Edge& e : edges) {
      if (e.segment != s) continue;
      kmin = std::min(kmin, e.k);
      kmax = std::max(kmax, e.k);
    }
    long pre = s == 0 ? kMargin : kPauseMargin;
    long post = s == segments - 1 ? kMargin : kPauseMargin;
    while (pre > 0 && fit->at(s, kmin - static_cast<double>(pre)) < begin) --pre;
    while (post > 0 && fit->at(s, kmax + static_cast<double>(post)) > end) --post;
    const double first = kmin - static_cast<double>(pre);
    const double last = kmax + static_cast<double>(post);
    if (!g.edges.empty()) {
      // Pause slots from the end of the previous segment to the start of this one.
      const double from = g.edges.back(), to = fit->at(s, first);
      const auto n = std::max<long>(1, std::lround((to - from) / fit->b));
      for (long i = 1; i <= n; ++i) {
        g.edges.push_back(from + (to - from) * static_cast<double>(i) / static_cast<double>(n));
        g.pause.push_back(true);
        g.unit.push_back(i == n ? first : NAN);
        g.segment.push_back(i == n ? s : -1);
      }
    } else {
      g.edges.push_back(fit->at(s, first));
      g.unit.push_back(first);
      g.segment.push_back(s);
    }
    for (double kk = first + 1; kk <= last; kk += 1) {
      g.edges.push_back(fit->at(s, kk));
      g.pause.push_back(false);
      g.unit.push_back(kk);
      g.segment.push_back(s);
    }
  }
  // Mean dot over the keyed stretches.
  double span_t = 0, span_k = 0;
  for (int s = 0; s < segments; ++s) {
    double kmin = INFINITY, kmax = -INFINITY;
    for (const Edge& e : edges) {
      if (e.segment != s) continue;
      kmin = std::min(kmin, e.k);
      kmax = std::max(kmax, e.k);
    }
    span_t += fit->at(s, kmax) - fit->at(s, kmin);
    span_k += kmax - kmin;
  }
  g.dot_s = span_k > 0 ? span_t / span_k : fit->b;
  if (g.dot_s < min_dot / 1.2 || g.dot_s > max_dot * 1.2) return std::nullopt;
  for (size_t i = 1; i < g.edges.size(); ++i) {
    if (!(g.edges[i] > g.edges[i - 1])) return std::nullopt;
  }
  return g;
}

void open_short_pauses(Grid& grid, double most_dots) {
  for (size_t k = 0; k < grid.slots();) {
    size_t j = k;
    bool even = true;
    for (; j < grid.slots() && grid.pause[j]; ++j) {
      const double len = (grid.edges[j + 1] - grid.edges[j]) / grid.dot_s;
      even = even && len > 0.9 && len < 1.1;
    }
    if (j > k && even && grid.edges[j] - grid.edges[k] < most_dots * grid.dot_s) {
      std::fill(grid.pause.begin() + static_cast<std::ptrdiff_t>(k),
                grid.pause.begin() + static_cast<std::ptrdiff_t>(j), false);
    }
    k = std::max(j, k + 1);
  }
}

std::optional<Grid> refit_grid(const Grid& grid, const std::vector<EdgeTime>& measured) {
  std::vector<Edge> edges;
  int segments = 0;
  for (const EdgeTime& m : measured) {
    if (m.index >= grid.edges.size() || grid.segment[m.index] < 0) continue;
    edges.push_back({m.t, grid.unit[m.index], grid.segment[m.index], 1.0});
    segments = std::max(segments, grid.segment[m.index] + 1);
  }
  if (edges.size() < 6) return std::nullopt;
  for (int s = 0; s < segments; ++s) {
    if (std::none_of(edges.begin(), edges.end(), [&](const Edge& e) { return e.segment == s; })) {
      return std::nullopt;
    }
  }
  double kmin = INFINITY, kmax = -INFINITY;
  for (const Edge& e : edges) {
    kmin = std::min(kmin, e.k);
    kmax = std::max(kmax, e.k);
  }
  const bool drift = kmax - kmin >= 60 && edges.size() >= 20;
  std::optional<Fit> fit;
  for (int round = 0; round < 3; ++round) {
    fit = fit_edges(edges, segments, drift);
    if (!fit) return std::nullopt;
    for (Edge& e : edges) {
      e.weight = std::abs(e.t - fit->at(e.segment, e.k)) < 0.3 * fit->b ? 1.0 : 0.0;
    }
  }
  Grid g = grid;
  for (size_t i = 0; i < g.edges.size(); ++i) {
    if (g.segment[i] >= 0) g.edges[i] = fit->at(g.segment[i], g.unit[i]);
  }
  // Edges inside a pause stay evenly spread between its ends.
  for (size_t i = 0; i < g.edges.size(); ++i) {
    if (g.segment[i] >= 0) continue;
    size_t j = i;
    while (j < g.edges.size() && g.segment[j] < 0) ++j;
    if (i == 0 || j == g.edges.size()) return std::nullopt;
    const double from = g.edges[i - 1], to = g.edges[j];
    for (size_t q = i; q < j; ++q) {
      g.edges[q] =
          from + (to - from) * static_cast<double>(q - i + 1) / static_cast<double>(j - i + 1);
    }
    i = j;
  }
  for (size_t i = 1; i < g.edges.size(); ++i) {
    if (!(g.edges[i] > g.edges[i - 1])) return std::nullopt;
  }
  const double mid = (kmin + kmax) / 2;
  g.dot_s = fit->b + 2 * fit->c * mid;
  if (std::abs(g.dot_s / grid.dot_s - 1.0) > 0.05) return std::nullopt;
  return g;
}

namespace {

constexpr int kGaps = 10;  // gap states: 1 to 9 key-up slots after a character, then 10 or more
constexpr double kNever = -std::numeric_limits<double>::infinity();
// Log-odds cost of a ping cut inside a character, at either end.
constexpr double kCut = -6.0;
// Log-odds cost of every character: a slot that says nothing either way (a deep fade in a word
// gap) is not read as an 'E'.
constexpr double kCharacter = -1.5;

// Cost of starting a character after g key-up slots: three for a character gap, seven for a
// word gap, a slot either way for a sender's uneven gaps.
constexpr std::array<double, kGaps + 1> kGapExit = {kNever, kNever, -3.0, 0.0,  -2.5, -3.0,
                                                    -1.5,   0.0,    -1.0, -2.0, -2.5};
constexpr int kWordGap = 5;

// Log prior of each character: letters, digits and '/' are what calls and reports are made of.
double prior(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return 0.0;
  if (c == '/') return -1.0;
  if (c == '?') return -2.5;
  if (c == '.' || c == ',' || c == '=') return -3.0;
  return -4.5;
}

struct Row {
  char c = 0;
  std::vector<uint8_t> bits;  // per slot: 1 key-down
  size_t base = 0;            // first state
};

// The characters of the station's Morse table as slot patterns.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = [] {
    std::vector<Row> out;
    std::array<char, kMorseRows> char_of{};
    for (int c = 0; c < 256; ++c) {
      const int r = morse_row(static_cast<uint8_t>(c));
      if (r >= 0) char_of[static_cast<size_t>(r)] = static_cast<char>(c);
    }
    for (int r = 0; r < kMorseRows; ++r) {
      Row row;
      row.c = char_of[static_cast<size_t>(r)];
      for (const char* e = AA[r] + 1; *e; ++e) {
        if (!row.bits.empty()) row.bits.push_back(0);
        const int len = *e == '2' ? 3 : 1;
        for (int i = 0; i < len; ++i) row.bits.push_back(1);
      }
      if (!row.bits.empty() && row.c != 0) out.push_back(std::move(row));
    }
    return out;
  }();
  return table;
}

}  // namespace

Reading read_slots(const Grid& grid, const SlotEvidence& ev) {
  Reading out;
  const size_t slots = grid.slots();
  if (slots == 0) return out;
  const std::vector<Row>& table = rows();
  // States: lead-in (before the text), tail (after a cut or the text), gaps 1..kGaps, then
  // every slot of every character.
  constexpr size_t kLead = 0, kTail = 1, kGap0 = 2;  // gap g is state kGap0 + g - 1
  std::vector<Row> rs = table;
  size_t states = kGap0 + kGaps;
  std::vector<int> row_of, pos_of;
  row_of.assign(states, -1);
  pos_of.assign(states, -1);
  for (size_t r = 0; r < rs.size(); ++r) {
    rs[r].base = states;
    for (size_t j = 0; j < rs[r].bits.size(); ++j) {
      row_of.push_back(static_cast<int>(r));
      pos_of.push_back(static_cast<int>(j));
    }
    states += rs[r].bits.size();
  }
  const auto gap = [](int g) { return kGap0 + static_cast<size_t>(g) - 1; };

  std::vector<double> llr(slots);
  for (size_t k = 0; k < slots; ++k) {
    llr[k] = grid.pause[k] ? -std::max(ev.full[k], 10.0) : ev.llr[k];
  }
  std::vector<double> cur(states, kNever), nxt(states, kNever);
  std::vector<uint8_t> back(slots * states, 0);
  std::vector<size_t> exit_from(slots, 0);

  const auto em = [](uint8_t bit, double l) { return bit ? 0.5 * l : -0.5 * l; };
  cur[kLead] = em(0, llr[0]);
  for (const Row& r : rs) {
    for (size_t j = 0; j < r.bits.size(); ++j) {
      cur[r.base + j] = prior(r.c) + kCharacter + (j ? kCut : 0.0) + em(r.bits[j], llr[0]);
      back[r.base + j] = j ? 1 : 0;
    }
  }
  for (size_t k = 1; k < slots; ++k) {
    const double space = em(0, llr[k]), mark = em(1, llr[k]);
    uint8_t* bk = &back[k * states];
    // Best way into a character start from a gap.
    double exit_best = kNever;
    int exit_g = 0;
    for (int g = 1; g <= kGaps; ++g) {
      const double v = cur[gap(g)] + kGapExit[static_cast<size_t>(g)];
      if (v > exit_best) {
        exit_best = v;
        exit_g = g;
      }
    }
    // Best character end, into gap 1; best way out to the tail.
    double end_best = kNever;
    size_t end_r = 0;
    double tail_best = kNever;
    size_t tail_from = kTail;
    for (int g = 1; g <= kGaps; ++g) {
      if (cur[gap(g)] > tail_best) {
        tail_best = cur[gap(g)];
        tail_from = gap(g);
      }
    }
    for (size_t r = 0; r < rs.size(); ++r) {
      const size_t last = rs[r].base + rs[r].bits.size() - 1;
      if (cur[last] > end_best) {
        end_best = cur[last];
        end_r = r;
      }
      if (cur[last] > tail_best) {
        tail_best = cur[last];
        tail_from = last;
      }
      for (size_t s = rs[r].base; s < last; ++s) {
        if (cur[s] + kCut > tail_best) {
          tail_best = cur[s] + kCut;
          tail_from = s;
        }
      }
    }
    exit_from[k] = tail_from;
    nxt[kLead] = cur[kLead] + space;
    if (cur[kTail] >= tail_best) {
      nxt[kTail] = cur[kTail] + space;
      bk[kTail] = 0;
    } else {
      nxt[kTail] = tail_best + space;
      bk[kTail] = 1;
    }
    nxt[gap(1)] = end_best + space;
    bk[gap(1)] = static_cast<uint8_t>(end_r);
    for (int g = 2; g < kGaps; ++g) nxt[gap(g)] = cur[gap(g - 1)] + space;
    if (cur[gap(kGaps)] > cur[gap(kGaps - 1)]) {
      nxt[gap(kGaps)] = cur[gap(kGaps)] + space;
      bk[gap(kGaps)] = 1;
    } else {
      nxt[gap(kGaps)] = cur[gap(kGaps - 1)] + space;
      bk[gap(kGaps)] = 0;
    }
    const bool from_lead = cur[kLead] >= exit_best;
    const double start = from_lead ? cur[kLead] : exit_best;
    for (const Row& r : rs) {
      const double p = prior(r.c) + kCharacter;
      nxt[r.base] = start + p + (r.bits[0] ? mark : space);
      bk[r.base] = from_lead ? 0 : static_cast<uint8_t>(exit_g);
      for (size_t j = 1; j < r.bits.size(); ++j) {
        const double stay = cur[r.base + j - 1];
        const double cut = cur[kLead] + p + kCut;
        const double e = r.bits[j] ? mark : space;
        if (stay >= cut) {
          nxt[r.base + j] = stay + e;
          bk[r.base + j] = 0;
        } else {
          nxt[r.base + j] = cut + e;
          bk[r.base + j] = 1;
        }
      }
    }
    std::swap(cur, nxt);
  }

  // The likeliest final state: anywhere but inside a character, unless cut there.
  size_t state = kLead;
  double best = cur[kLead];
  for (size_t s = 1; s < states; ++s) {
    double v = cur[s];
    if (row_of[s] >= 0) {
      const Row& r = rs[static_cast<size_t>(row_of[s])];
      if (static_cast<size_t>(pos_of[s]) + 1 < r.bits.size()) v += kCut;
    }
    if (v > best) {
      best = v;
      state = s;
    }
  }
  out.gain = best;
  for (size_t k = 0; k < slots; ++k) out.gain += 0.5 * llr[k];
  std::vector<size_t> path(slots);
  for (size_t k = slots; k-- > 0;) {
    path[k] = state;
    if (k == 0) break;
    const uint8_t code = back[k * states + state];
    if (state == kLead) {
      state = kLead;
    } else if (state == kTail) {
      state = code ? exit_from[k] : kTail;
    } else if (state == gap(1)) {
      const Row& r = rs[code];
      state = r.base + r.bits.size() - 1;
    } else if (state < gap(1) + kGaps) {
      const int g = static_cast<int>(state - kGap0) + 1;
      state = (g == kGaps && code) ? gap(kGaps) : gap(g - 1);
    } else if (pos_of[state] == 0) {
      state = code ? gap(code) : kLead;
    } else {
      state = code ? kLead : state - 1;
    }
  }

  // Characters along the path.
  struct Char {
    size_t row, first, last;
    bool cut, word_before;
  };
  std::vector<Char> chars;
  bool word = false;
  for (size_t k = 0; k < slots; ++k) {
    const size_t s = path[k];
    if (row_of[s] < 0) {
      if (s >= gap(kWordGap) && s <= gap(kGaps) && !chars.empty()) word = true;
      continue;
    }
    const auto r = static_cast<size_t>(row_of[s]);
    const auto j = static_cast<size_t>(pos_of[s]);
    const bool continues = k > 0 && row_of[path[k - 1]] == static_cast<int>(r) &&
                           pos_of[path[k - 1]] + 1 == static_cast<int>(j);
    if (!continues) {
      chars.push_back({r, k, k, j != 0, word});
      word = false;
    }
    chars.back().last = k;
    if (j + 1 < rs[r].bits.size() && (k + 1 == slots || row_of[path[k + 1]] < 0)) {
      chars.back().cut = true;
    }
  }

  out.slot_bits.assign(slots, 0);
  const auto agreement = [&](size_t k, uint8_t bit) {
    const double full = std::max(ev.full[k], 1e-3);
    return (bit ? llr[k] : -llr[k]) / full;
  };
  // A slot clearly key-up: within the noise and well under the amplitude followed. Next to a
  // mark, a grid a little off lets some of the mark into the slot: there the half away from the
  // mark must be clear and the whole slot less than a part of an element cut by the ping's end
  // would fill.
  const auto quiet = [&](double share, double spread) {
    return share < std::max(0.12, 3.0 * spread);
  };
  const auto clear_space = [&](size_t k) {
    return grid.pause[k] || quiet(ev.fill[k], ev.spread[k]);
  };
  const auto clear_before = [&](size_t k) {
    return grid.pause[k] || (quiet(ev.early[k], std::numbers::sqrt2 * ev.spread[k]) &&
                             ev.fill[k] < std::max(0.35, 3.0 * ev.spread[k]));
  };
  const auto clear_after = [&](size_t k) {
    return grid.pause[k] || (quiet(ev.late[k], std::numbers::sqrt2 * ev.spread[k]) &&
                             ev.fill[k] < std::max(0.35, 3.0 * ev.spread[k]));
  };
  // Two slots before a character that opens the burst, where its first element would be: a
  // ping's rise leaves that element weaker than the rest, and missed there it turns an F into an
  // R. A smaller part of a mark than elsewhere leaves the character unread.
  const auto clear_lead = [&](size_t k) {
    return grid.pause[k] || ev.fill[k] < std::max(0.12, 2.5 * ev.spread[k]);
  };
  // An outermost slot of the burst read as key-down but cut: less than half full, the half
  // away from the rest of the burst nearly empty.
  const auto cut_first = [&](size_t k) {
    return ev.fill[k] < 0.5 && ev.early[k] < 0.3 * ev.late[k];
  };
  const auto cut_last = [&](size_t k) {
    return ev.fill[k] < 0.5 && ev.late[k] < 0.3 * ev.early[k];
  };
  // Key-up from slot a + 1 to slot b - 1 for longer than any gap of the keying, or across a pause.
  const auto silent_between = [&](size_t a, size_t b) {
    if (b > a + kGaps) return true;
    for (size_t k = a + 1; k < b; ++k) {
      if (grid.pause[k]) return true;
    }
    return false;
  };
  double agree_sum = 0;
  size_t agree_count = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    const Char& c = chars[i];
    const Row& r = rs[c.row];
    bool unreadable = c.cut;
    const size_t j0 = static_cast<size_t>(pos_of[path[c.first]]);
    for (size_t k = c.first; k <= c.last; ++k) {
      const uint8_t bit = r.bits[j0 + (k - c.first)];
      out.slot_bits[k] = bit;
      agree_sum += std::clamp(agreement(k, bit), -1.0, 1.0);
      ++agree_count;
      // A slot read against strong evidence: marks the reading cannot explain.
      if (agreement(k, bit) < -0.25) unreadable = true;
    }
    // At either end of the burst a ping may have cut the character: its outer neighbours must be
    // clearly key-up, not a part of an element, and its outermost slot not cut. A part left of
    // more than half a dot reads as a dot: there the cut cannot be told.
    // The two slots beyond the character: the gap after an element, then where the next
    // element of a character cut short would be.
    // The same holds after and before a long silence inside the burst, where the ping faded
    // out and back, or where a blip of noise was read far from it.
    const bool opens = i == 0 || silent_between(chars[i - 1].last, c.first);
    const bool closes = i + 1 == chars.size() || silent_between(c.last, chars[i + 1].first);
    if (opens && (c.first < 2 || !clear_before(c.first - 1) || !clear_lead(c.first - 2) ||
                  cut_first(c.first))) {
      unreadable = true;
    }
    if (closes && (c.last + 2 >= slots || !clear_after(c.last + 1) || !clear_space(c.last + 2) ||
                   cut_last(c.last))) {
      unreadable = true;
    }
    if (c.word_before && !out.text.empty()) out.text += ' ';
    const size_t index = out.text.size();
    out.text += unreadable ? '_' : r.c;
    for (size_t k = c.first; k <= c.last; ++k) {
      if (!out.slot_bits[k]) continue;
      if (k == c.first || !out.slot_bits[k - 1]) {
        out.elements.push_back({grid.edges[k], grid.edges[k + 1], index});
      } else {
        out.elements.back().end_s = grid.edges[k + 1];
      }
    }
  }
  out.agreement = agree_count ? agree_sum / static_cast<double>(agree_count) : 0.0;
  return out;
}

}  // namespace vela::decoder
