// The two ways into the decoder: a burst of sound (baseband, marks by an amplitude-following
// threshold, evidence per slot from the matched sums) and the receive line's capture entries.
#include "receiver/morse_decoder.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <functional>
#include <numbers>
#include <optional>

#include "platform/types.hpp"
#include "receiver/decoder_sound.hpp"
#include "receiver/decoder_timing.hpp"

namespace vela {

namespace {

using decoder::Grid;
using decoder::Run;
using decoder::SlotEvidence;

// A mark whose energy is less than this many times the noise's over the same time is one read
// into the noise (after a fade, before a rise): noise alone gives that once in 400.
constexpr double kStrongMark = 6.0;

// Fewer marks than this tell no speed (a lone C reads as well as two E at half the speed): such
// a burst gives no text.
constexpr size_t kFewestMarks = 5;

// A reading whose slots agree with it less than this on average is mostly noise read as
// Morse, on a grid that is likely wrong too: no text rather than a confident guess.
constexpr double kLeastAgreement = 0.72;

// Log-likelihood ratios are held within this much per second of the slot: a clean signal is
// certain enough at that, and the bound is the same for grids of any dot, so their readings
// compare fairly.
constexpr double kMaxEvidencePerSecond = 40'000.0;

double dot_of(double lpm) {
  return 6.0 / lpm;
}

// ln I0(x), the Bessel function of the non-coherent detector.
double log_i0(double x) {
  if (x < 30.0) return std::log(std::cyl_bessel_i(0.0, x));
  return x - 0.5 * std::log(2.0 * std::numbers::pi * x) + std::log1p(1.0 / (8.0 * x));
}

// Sliding maximum of v over [i - w, i + w].
std::vector<float> sliding_max(const std::vector<float>& v, size_t w) {
  std::vector<float> out(v.size());
  std::deque<size_t> q;
  const size_t n = v.size();
  size_t next = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t reach = std::min(n - 1, i + w);
    for (; next <= reach; ++next) {
      while (!q.empty() && v[q.back()] <= v[next]) q.pop_back();
      q.push_back(next);
    }
    while (q.front() + w < i) q.pop_front();
    out[i] = v[q.front()];
  }
  return out;
}

// Running sums of the baseband, for the sum over any stretch (fractional ends interpolated).
struct Prefix {
  std::vector<std::complex<double>> s;
  explicit Prefix(const std::vector<std::complex<float>>& z) : s(z.size() + 1) {
    for (size_t i = 0; i < z.size(); ++i) {
      s[i + 1] = s[i] + std::complex<double>(z[i]);
    }
  }
  std::complex<double> at(double x) const {
    const double top = static_cast<double>(s.size() - 1);
    x = std::clamp(x, 0.0, top);
    const auto i = static_cast<size_t>(std::floor(x));
    if (i + 1 >= s.size()) return s.back();
    const double f = x - static_cast<double>(i);
    return s[i] + (s[i + 1] - s[i]) * f;
  }
  std::complex<double> sum(double a, double b) const { return at(b) - at(a); }
};

struct SoundView {
  const decoder::Baseband& bb;
  const Prefix& prefix;
  double noise = 0;           // noise power per baseband sample
  size_t begin = 0, end = 0;  // the part of the baseband where the bursts are
};

// The lines of the keying's rhythm each smoothing offers, and how many of the strongest over all
// of them are tried as grids.
constexpr size_t kLinesPerSmoothing = 2;
constexpr size_t kLinesTried = 3;
// The smoothing whose amplitude such a grid takes, in dots: long enough that the noise hardly
// lifts the amplitude's peaks, short enough that a dot still reaches its full height.
constexpr double kRhythmSmoothing = 0.7;
// A silence shorter than this many dots of the rhythm is a gap of its keying, not a pause.
constexpr double kRhythmPauseDots = 6.0;

struct Candidate {
  Grid grid;
  std::vector<float> amplitude;  // the followed mark amplitude, per baseband sample
  double smoothing = 0;          // samples
  double score = INFINITY;
  bool aligned = false;  // the grid already lines up with the keying
};

// How far from a grid's dot its alignment with the keying looks: a few percent from a grid fitted
// to the marks, little from a line of the keying's rhythm, which all the edges together place.
constexpr double kFitReach = 0.06;
constexpr double kLineReach = 0.015;

// What a smoothing tells besides a grid: the amplitude it follows and the lines of the keying's
// rhythm in its envelope.
struct Smoothing {
  double len = 0;
  std::vector<float> amplitude;
  std::vector<decoder::KeyingLine> lines;
};

// Marks from the envelope smoothed over `len` samples: above half the amplitude followed around
// them (a window of a few characters, so fades and flutter are followed) and clearly above the
// noise; a little hysteresis against chatter. `seen` takes the smoothing's amplitude and rhythm
// lines, even where no grid fits its marks.

std::optional<Candidate> try_smoothing(const SoundView& v, size_t len,
                                       const DecoderSettings& settings, Smoothing& seen) {
  // The dots this smoothing suits: from about 1.4 to 8 times its length.
  const double fe = v.bb.rate;
  const double smoothing_s = static_cast<double>(len) / fe;
  const double min_dot = std::max(dot_of(settings.max_lpm), smoothing_s / 0.7);
  const double max_dot = std::min(dot_of(settings.min_lpm), smoothing_s / 0.12);
  if (min_dot >= max_dot) return std::nullopt;
  const size_t n = v.bb.z.size();
  std::vector<float> env(n);
  const double half = static_cast<double>(len) / 2.0;
  for (size_t m = 0; m < n; ++m) {
    const double x = static_cast<double>(m);
    env[m] =
        static_cast<float>(std::abs(v.prefix.sum(x - half, x + half)) / static_cast<double>(len));
  }
  // The dot this smoothing suits is about three times its length; the amplitude window spans a
  // dot and a half either side, which always reaches a mark inside a character and lets the
  // amplitude rise with a ping and fall with its decay.
  const auto w = static_cast<size_t>(static_cast<double>(len) * 4.3);
  Candidate c;
  const std::vector<float> near = sliding_max(env, w);
  // For the evidence, a wider window (five dots either side) that bridges word gaps.
  c.amplitude = sliding_max(env, 4 * w);
  c.smoothing = static_cast<double>(len);
  seen.len = c.smoothing;
  seen.amplitude = c.amplitude;
  seen.lines = decoder::keying_lines(env, v.begin, v.end, (len + 1) / 2, min_dot * fe, max_dot * fe,
                                     kLinesPerSmoothing);
  const double noise_env = std::sqrt(v.noise / static_cast<double>(len));
  std::vector<Run> marks;
  bool on = false;
  double since = 0;
  for (size_t m = v.begin; m < v.end; ++m) {
    const double up = std::max(0.5 * near[m], 3.5 * noise_env);
    if (!on && env[m] > up) {
      on = true;
      since = static_cast<double>(m);
    } else if (on && env[m] < 0.8 * up) {
      on = false;
      marks.push_back({since / fe, static_cast<double>(m) / fe});
    }
  }
  if (on) marks.push_back({since / fe, static_cast<double>(v.end) / fe});
  // Drop blips shorter than half the smoothing, then close gaps as short.
  const double shortest = 0.5 * static_cast<double>(len) / fe;
  std::erase_if(marks, [&](const Run& r) { return r.end - r.start < shortest; });
  std::vector<Run> joined;
  for (const Run& r : marks) {
    if (!joined.empty() && r.start - joined.back().end < shortest) {
      joined.back().end = r.end;
    } else {
      joined.push_back(r);
    }
  }
  auto grid = decoder::fit_grid(joined, min_dot, max_dot, static_cast<double>(v.begin) / fe,
                                static_cast<double>(v.end) / fe);
  if (!grid) return std::nullopt;
  c.grid = std::move(*grid);
  // Every edge close to the grid counts for it, one far off against it: a grid that explains
  // many edges well beats one that explains a few of them.
  c.score =
      static_cast<double>(c.grid.fitted_edges) *
      (c.grid.misfit - 0.045 + 0.01 * std::abs(std::log(smoothing_s / (0.35 * c.grid.dot_s))));
  return c;
}

// A pause of the grid this many dots long at most, its slots a dot each, is read as keying.
constexpr double kShortPauseDots = 20.0;

// How far either side of a slot the carrier's phase is taken from: this many dots, at most this
// long (the keyed oscillator runs on through the spaces, so the tone's phase holds across many
// marks; a symmetric window also keeps a small residual offset of the pitch from biasing it).
constexpr double kPhaseDots = 16.0;
constexpr double kPhaseMostSeconds = 0.06;

// The carrier's phase at a slot [a, b) (baseband samples) as the keying around it tells it: the
// sum of the baseband over `reference_samples` either side, the slot left out so that its own
// noise does not vouch for it. `kappa` is the confidence (of a Tikhonov distribution of the
// phase) that sum's strength over the noise gives; `unit` its direction.
struct CarrierPhase {
  std::complex<double> unit;
  double kappa = 0;
};

CarrierPhase carrier_phase(const Prefix& prefix, double a, double b, double noise,
                           double reference_samples) {
  const std::complex<double> r =
      prefix.sum(a - reference_samples, a) + prefix.sum(b, b + reference_samples);
  const double n = 2.0 * reference_samples;
  const double r2 = std::norm(r);
  if (!(r2 > 0)) return {};
  const double signal = std::sqrt(std::max(r2 - n * noise, 0.0));
  return {r / std::sqrt(r2), 2.0 * signal * std::sqrt(r2) / (n * noise)};
}

// A phase this sure (kappa, about a third of a radian) is used to read the share of a slot that
// is key-down along the carrier only, which leaves out the noise across it.
constexpr double kSurePhase = 8.0;

// Log-likelihood ratio of a mark of amplitude `amp` over [a, b) (baseband samples) against
// noise alone, the carrier's phase known as `phase` tells: with no confidence this is the
// non-coherent detector; with full confidence the coherent one, which leaves out the half of the
// noise across the carrier.
double mark_llr(const Prefix& prefix, double a, double b, double amp, double noise, double bound,
                const CarrierPhase& phase) {
  const double full = (b - a) * amp * amp / noise;
  const std::complex<double> y = prefix.sum(a, b);
  const double v = std::abs(2.0 * amp * y / noise + phase.kappa * phase.unit);
  return std::clamp(-full + log_i0(v) - log_i0(phase.kappa), -bound, bound);
}

SlotEvidence sound_evidence(const Grid& g, const Prefix& prefix, double fe, double noise,
                            const std::vector<double>& amp, bool bounded = true) {
  SlotEvidence ev;
  ev.llr.resize(g.slots());
  ev.fill.resize(g.slots());
  ev.spread.resize(g.slots());
  ev.early.resize(g.slots());
  ev.late.resize(g.slots());
  ev.full.resize(g.slots());
  for (size_t k = 0; k < g.slots(); ++k) {
    const double t0 = g.edges[k] * fe, t1 = g.edges[k + 1] * fe;
    const double a = t0 + 0.1 * (t1 - t0), b = t1 - 0.1 * (t1 - t0);
    const double bound = bounded ? kMaxEvidencePerSecond * (g.edges[k + 1] - g.edges[k]) : INFINITY;
    const double reference = std::min(kPhaseDots * (t1 - t0), kPhaseMostSeconds * fe);
    const CarrierPhase phase = carrier_phase(prefix, t0, t1, noise, reference);
    ev.llr[k] = mark_llr(prefix, a, b, amp[k], noise, bound, phase);
    // The key-down share of the slot and of its halves: along the carrier where its phase is
    // sure, the whole sum's size otherwise.
    const bool along = phase.kappa >= kSurePhase;
    const auto level = [&](double from, double to) {
      const std::complex<double> s = prefix.sum(from, to);
      return along ? std::max((s * std::conj(phase.unit)).real(), 0.0) : std::abs(s);
    };
    const double n = t1 - t0;
    ev.fill[k] = level(t0, t1) / (n * amp[k]);
    // The spread stays that of the whole sum's size, the larger one: a slot beside a mark takes
    // in a little of it where the grid is a little off, which the checks against the spread
    // allow for.
    ev.spread[k] = std::sqrt(noise / n) / amp[k];
    const double mid = (t0 + t1) / 2;
    ev.early[k] = level(t0, mid) / (n / 2 * amp[k]);
    ev.late[k] = level(mid, t1) / (n / 2 * amp[k]);
    ev.full[k] = std::min((b - a) * amp[k] * amp[k] / noise, bound);
  }
  return ev;
}

// How far the amplitude of the marks around counts for a mark's: this many dots, at least the
// shorter time and at most the longer one (a flutter changes the amplitude within a few tens of
// milliseconds).
constexpr double kAmplitudeDots = 4.0;
constexpr double kAmplitudeSeconds = 0.004;
constexpr double kAmplitudeMostSeconds = 0.010;

// The amplitude of each mark read, measured over its middle, carried to every slot by straight
// lines between the marks: follows the rise, decay and flutter of a ping from the marks
// themselves.
std::vector<double> amplitude_from_marks(const Grid& g, const std::vector<DecodedElement>& marks,
                                         const Prefix& prefix, double fe, double noise) {
  std::vector<double> at, power, length;
  for (const DecodedElement& e : marks) {
    const double d = 0.1 * g.dot_s;
    const double a = (e.start_s + d) * fe, b = (e.end_s - d) * fe;
    if (b <= a) continue;
    const double y = std::abs(prefix.sum(a, b)) / (b - a);
    // A mark hardly above the noise (one read into the noise after a fade) tells no amplitude.
    if (y * y * (b - a) / noise < 4.0) continue;
    at.push_back((e.start_s + e.end_s) / 2);
    power.push_back(std::max(y * y - noise / (b - a), 0.01 * y * y));
    length.push_back(b - a);
  }
  std::vector<double> amp(g.slots(), 0.0);
  if (at.empty()) return amp;
  // Each mark's power averaged with its neighbours' within a few dots (weighted by their length
  // and by nearness), which keeps the noise of one short mark out of the amplitude while still
  // following a decay or a flutter.
  const double reach =
      std::clamp(kAmplitudeDots * g.dot_s, kAmplitudeSeconds, kAmplitudeMostSeconds);
  std::vector<double> value(at.size());
  for (size_t i = 0; i < at.size(); ++i) {
    double sum = 0, weight = 0;
    for (size_t j = i; j-- > 0 && at[i] - at[j] < reach;) {
      const double w = length[j] * (1.0 - (at[i] - at[j]) / reach);
      sum += w * power[j];
      weight += w;
    }
    for (size_t j = i; j < at.size() && at[j] - at[i] < reach; ++j) {
      const double w = length[j] * (1.0 - (at[j] - at[i]) / reach);
      sum += w * power[j];
      weight += w;
    }
    value[i] = std::sqrt(sum / weight);
  }
  size_t j = 0;
  for (size_t k = 0; k < g.slots(); ++k) {
    const double t = (g.edges[k] + g.edges[k + 1]) / 2;
    while (j + 1 < at.size() && at[j + 1] <= t) ++j;
    if (t <= at.front()) {
      amp[k] = value.front();
    } else if (j + 1 >= at.size()) {
      amp[k] = value.back();
    } else {
      const double f = (t - at[j]) / (at[j + 1] - at[j]);
      amp[k] = value[j] + f * (value[j + 1] - value[j]);
    }
  }
  return amp;
}

// The amplitude held down to what the slots around each slot show: in a fade the marks sink
// below the amplitude followed over the stronger marks around it, and a mark at a third of it
// reads as a space. The strongest slot within kFadeReach slots (keying never leaves more than a
// word gap without a mark), its noise taken out, caps the amplitude, which never falls below
// kFadeFloor times the noise over a slot: weaker marks could not be told from the noise anyway.
constexpr size_t kFadeReach = 4;
constexpr double kFadeFloor = 8.0;

void follow_fades(const Grid& g, const Prefix& prefix, double fe, double noise,
                  std::vector<double>& amp) {
  const size_t n = g.slots();
  std::vector<double> power(n);
  for (size_t k = 0; k < n; ++k) {
    const double len = (g.edges[k + 1] - g.edges[k]) * fe;
    const double y = std::abs(prefix.sum(g.edges[k] * fe, g.edges[k + 1] * fe)) / len;
    power[k] = std::max(y * y - noise / len, kFadeFloor * noise / len);
  }
  for (size_t k = 0; k < n; ++k) {
    double top = 0;
    const size_t from = k >= kFadeReach ? k - kFadeReach : 0;
    for (size_t j = from; j < std::min(n, k + kFadeReach + 1); ++j) top = std::max(top, power[j]);
    amp[k] = std::min(amp[k], std::sqrt(top));
  }
}

// Each edge of the marks read, measured in the dot around its grid point: the coherent sum over
// that dot is the amplitude times the key-down part of it, which places the edge.
std::vector<decoder::EdgeTime> measure_edges(const Grid& g, const std::vector<int>& bits,
                                             const std::vector<double>& amp, const Prefix& prefix,
                                             double fe, double noise) {
  std::vector<decoder::EdgeTime> out;
  for (size_t i = 1; i < g.slots(); ++i) {
    if (bits[i] == bits[i - 1] || g.pause[i] || g.pause[i - 1]) continue;
    const double d = (g.edges[i + 1] - g.edges[i - 1]) / 2;
    const double a = g.edges[i] - d / 2, b = g.edges[i] + d / 2;
    const double level = (amp[i] + amp[i - 1]) / 2;
    if (level <= 0) continue;
    // Only edges of marks that stand out of the noise: a mark read into the noise after a fade
    // has no timing to give.
    const size_t m = bits[i] ? i : i - 1;
    const double mark = std::norm(prefix.sum(g.edges[m] * fe, g.edges[m + 1] * fe)) /
                        ((g.edges[m + 1] - g.edges[m]) * fe * noise);
    if (mark < kStrongMark) continue;
    const double share =
        std::clamp(std::abs(prefix.sum(a * fe, b * fe)) / ((b - a) * fe * level), 0.0, 1.0);
    // Rising: key-down from the edge to b; falling: from a to the edge.
    out.push_back({i, bits[i] ? b - share * d : a + share * d});
  }
  return out;
}

// Characters whose marks are weak (mean energy over the noise below kStrongMark): left out at
// either end of the burst, where the ping rises out of the noise or fades into it, and shown as
// '_' inside it.
void drop_weak(DecodedBurst& d, const std::vector<double>& strength) {
  std::vector<double> sum(d.text.size(), 0.0);
  std::vector<int> count(d.text.size(), 0);
  for (size_t i = 0; i < d.elements.size(); ++i) {
    sum[d.elements[i].char_index] += strength[i];
    ++count[d.elements[i].char_index];
  }
  std::vector<bool> weak(d.text.size(), false);
  for (size_t c = 0; c < d.text.size(); ++c) {
    weak[c] = count[c] > 0 && sum[c] / count[c] < kStrongMark;
  }
  size_t first = 0, last = d.text.size();
  while (first < last && (weak[first] || d.text[first] == ' ')) ++first;
  while (last > first && (weak[last - 1] || d.text[last - 1] == ' ')) --last;
  std::string text;
  std::vector<size_t> index(d.text.size(), 0);
  for (size_t c = first; c < last; ++c) {
    index[c] = text.size();
    text += weak[c] ? '_' : d.text[c];
  }
  std::vector<DecodedElement> kept;
  for (const DecodedElement& e : d.elements) {
    if (e.char_index < first || e.char_index >= last) continue;
    kept.push_back({e.start_s, e.end_s, index[e.char_index]});
  }
  d.text = std::move(text);
  d.elements = std::move(kept);
  if (d.elements.size() < kFewestMarks) {
    d = DecodedBurst{};
    return;
  }
  d.start_s = d.elements.front().start_s;
  d.length_s = d.elements.back().end_s - d.start_s;
}

// How well a grid of slots `dot` long from `first` on (baseband samples) lines up with the keying
// up to `last`: the squared energy of each slot over its length cubed, summed. A slot wholly
// inside a mark gives its share of the mark's energy in full; one that straddles an edge loses
// the fourth power of the part it holds, so the sum peaks where the slot edges meet the marks'.
// The noise's share of each term is taken out (`noise` per sample): left in, it grows as the
// slots shrink and draws the dot short of the keying's.
double alignment(const Prefix& prefix, double first, double dot, double last, double noise) {
  double sum = 0;
  const double n3 = dot * dot * dot;
  const double slot_noise = dot * noise;
  for (double a = first; a + dot <= last; a += dot) {
    const double p = std::norm(prefix.sum(a, a + dot));
    // |S|^4 - 4 N |S|^2 + 2 N^2 has the expectation of the keying's own |A|^4 for a sum S = A
    // plus complex noise of power N.
    sum += (p * p - 4 * slot_noise * p + 2 * slot_noise * slot_noise) / n3;
  }
  return sum;
}

// A grid of one dot throughout over [first, last] seconds, silent where `like` has a pause: the
// slots whose middle falls in one of its pauses are pauses too, and each stretch between pauses
// is a keyed stretch of its own. Nothing when too few slots are left.
std::optional<Grid> uniform_grid(double first, double dot, double last, const Grid& like) {
  std::vector<bool> pause;
  size_t j = 0;  // the slot of `like` around the middle of the current slot
  for (double k = 0; first + (k + 1) * dot <= last; k += 1) {
    const double mid = first + (k + 0.5) * dot;
    while (j + 1 < like.slots() && like.edges[j + 1] <= mid) ++j;
    pause.push_back(like.pause[j] && mid >= like.edges[j]);
  }
  // No pause at either end.
  size_t lo = 0, hi = pause.size();
  while (lo < hi && pause[lo]) ++lo;
  while (hi > lo && pause[hi - 1]) --hi;
  if (hi - lo < 8) return std::nullopt;
  Grid g;
  g.dot_s = dot;
  int segment = 0;
  for (size_t i = lo; i <= hi; ++i) {
    const bool before = i > lo && pause[i - 1], after = i < hi && pause[i];
    if (before && !after) ++segment;
    const auto k = static_cast<double>(i);
    g.edges.push_back(first + k * dot);
    g.unit.push_back(before && after ? NAN : k);
    g.segment.push_back(before && after ? -1 : segment);
    if (i < hi) g.pause.push_back(pause[i]);
  }
  return g;
}

// The grid of one dot that lines up best with the keying within `reach` (a share) of `near`'s
// dot, over the same stretch: where noise broke or merged the marks a first grid was fitted to,
// their edges may give a dot a little off, which misreads the ends of a long burst.
std::optional<Grid> aligned_grid(const Grid& near, const Prefix& prefix, double fe, double noise,
                                 double reach) {
  if (near.slots() < 8) return std::nullopt;
  const double from = near.edges.front() * fe, to = near.edges.back() * fe;
  const double dot0 = near.dot_s * fe;
  const double slots = (to - from) / dot0;
  // The best dot and start over dots from lo to hi in steps of `step` of the dot, and starts in
  // steps of a `phases`-th of a dot.
  struct Best {
    double score = -1, dot = 0, first = 0;
  };
  const auto search = [&](double lo, double hi, double step, int phases) {
    Best b;
    for (double dot = lo; dot <= hi; dot *= 1.0 + step) {
      for (int ph = 0; ph < phases; ++ph) {
        const double first = from + dot * ph / phases;
        const double v = alignment(prefix, first, dot, to, noise);
        if (v > b.score) b = {v, dot, first};
      }
    }
    return b;
  };
  // Coarse steps that move the last edge by 0.4 dot, then fine ones that move it by a fifth.
  const double coarse_step = std::min(0.01, 0.4 / slots);
  const Best coarse = search(dot0 * (1 - reach), dot0 * (1 + reach), coarse_step, 4);
  if (coarse.score <= 0) return std::nullopt;
  const double fine_step = std::min(0.005, 0.2 / slots);
  const Best fine = search(coarse.dot * (1 - 1.5 * coarse_step),
                           coarse.dot * (1 + 1.5 * coarse_step), fine_step, 8);
  if (fine.score <= 0) return std::nullopt;
  return uniform_grid(fine.first / fe, fine.dot / fe, to / fe, near);
}

// A ping rises to its full strength within a few milliseconds. A mark much weaker than a mark
// heard within that time after it, when it opens the burst or follows a long silence (the ping
// faded out and back), was keyed during a rise, where the marks before it may have been lost in
// the noise: its character is shown as '_'.
constexpr double kRiseSeconds = 0.005;
constexpr double kRisingShare = 0.85;
// Key-up for longer than this many dots is a silence of the ping rather than a gap of the keying.
constexpr double kSilenceDots = 10.0;

void mark_rising_starts(DecodedBurst& d, const Prefix& prefix, double fe, double noise) {
  // An element's amplitude, and its standard deviation in the noise.
  const auto amplitude = [&](const DecodedElement& e) {
    const double a = e.start_s * fe, b = e.end_s * fe;
    if (b <= a) return 0.0;
    const double y = std::abs(prefix.sum(a, b)) / (b - a);
    return std::sqrt(std::max(y * y - noise / (b - a), 0.0));
  };
  const auto spread = [&](const DecodedElement& e) {
    return std::sqrt(noise / std::max((e.end_s - e.start_s) * fe, 1.0));
  };
  const double dot = d.lpm > 0 ? 6.0 / d.lpm : 0.0;
  for (size_t i = 0; i < d.elements.size(); ++i) {
    const DecodedElement& first = d.elements[i];
    if (i > 0 && first.start_s - d.elements[i - 1].end_s < kSilenceDots * dot) continue;
    const double own = amplitude(first);
    for (size_t j = i + 1; j < d.elements.size(); ++j) {
      const DecodedElement& e = d.elements[j];
      if (e.start_s > first.start_s + kRiseSeconds) break;
      // Weaker beyond what the noise would make of two marks alike.
      const double a = amplitude(e);
      const double apart = 3.0 * std::hypot(spread(first), spread(e));
      if (own < kRisingShare * a && a - own > apart) {
        d.text[first.char_index] = '_';
        break;
      }
    }
  }
}

// A reading whose letters are more than half E and T, four letters or more: a grid at the wrong
// speed reads the marks as the one-element characters, where calls and reports seldom hold them.
// Such a reading is no text rather than a wrong one.
bool mostly_e_and_t(const std::string& text) {
  size_t letters = 0, short_ones = 0;
  for (char c : text) {
    if (c == ' ' || c == '_') continue;
    ++letters;
    if (c == 'E' || c == 'T') ++short_ones;
  }
  return letters >= 4 && 2 * short_ones > letters;
}

DecodedBurst finish(const Grid& grid, const SlotEvidence& ev) {
  DecodedBurst out;
  decoder::Reading r = decoder::read_slots(grid, ev);
  if (r.elements.size() < kFewestMarks || r.agreement < kLeastAgreement) return out;
  out.agreement = r.agreement;
  out.text = std::move(r.text);
  out.elements = std::move(r.elements);
  out.lpm = 6.0 / grid.dot_s;
  out.start_s = out.elements.front().start_s;
  out.length_s = out.elements.back().end_s - out.start_s;
  return out;
}

// The dots the strongest lines of the keying's rhythm suggest, over all smoothings, in seconds. A
// line may be at twice the keying's rate (the dot's multiples have lines too), so twice its dot
// is suggested as well.
std::vector<double> rhythm_dots(const std::vector<Smoothing>& smoothings, double fe,
                                const DecoderSettings& settings) {
  std::vector<decoder::KeyingLine> lines;
  for (const Smoothing& s : smoothings) lines.insert(lines.end(), s.lines.begin(), s.lines.end());
  std::sort(lines.begin(), lines.end(),
            [](const auto& a, const auto& b) { return a.strength > b.strength; });
  if (lines.size() > kLinesTried) lines.resize(kLinesTried);
  std::vector<double> dots;
  for (const decoder::KeyingLine& l : lines) {
    for (double dot : {l.dot / fe, 2 * l.dot / fe}) {
      if (dot >= dot_of(settings.max_lpm) && dot <= dot_of(settings.min_lpm)) dots.push_back(dot);
    }
  }
  return dots;
}

// How far apart two dots are, as a share.
double dot_distance(double a, double b) {
  return std::abs(std::log(a / b));
}

// Grids on the keying's rhythm where no grid fitted to the marks is within reach of aligning: in
// noise the marks
// break up and merge, and no fit to them finds the dot, while the rhythm of all their edges
// together still shows it. Each takes the extent and pauses of `like` (the readings of grids over
// the same stretch compare fairly) and the amplitude the smoothing suited to its dot follows.
void add_rhythm_candidates(std::vector<Candidate>& candidates, const std::vector<double>& dots,
                           const std::vector<Smoothing>& smoothings, const Grid& like,
                           const Prefix& prefix, double fe, double noise) {
  for (double dot : dots) {
    if (std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
          return dot_distance(c.grid.dot_s, dot) < kFitReach;
        })) {
      continue;
    }
    Grid g = like;
    g.dot_s = dot;
    // A pause of `like` shorter than a pause of this dot is a gap of the keying at this speed.
    for (size_t k = 0; k < g.slots();) {
      size_t j = k;
      while (j < g.slots() && g.pause[j]) ++j;
      if (j > k && g.edges[j] - g.edges[k] < kRhythmPauseDots * dot) {
        std::fill(g.pause.begin() + static_cast<std::ptrdiff_t>(k),
                  g.pause.begin() + static_cast<std::ptrdiff_t>(j), false);
      }
      k = std::max(j, k + 1);
    }
    auto aligned = aligned_grid(g, prefix, fe, noise, kLineReach);
    if (!aligned) continue;
    const Smoothing& s = *std::min_element(
        smoothings.begin(), smoothings.end(), [&](const Smoothing& a, const Smoothing& b) {
          return dot_distance(a.len, kRhythmSmoothing * dot * fe) <
                 dot_distance(b.len, kRhythmSmoothing * dot * fe);
        });
    candidates.push_back({std::move(*aligned), s.amplitude, s.len, INFINITY, true});
  }
}

}  // namespace

DecodedBurst decode_sound(std::span<const float> samples, uint32_t rate,
                          const DecoderSettings& settings) {
  const std::vector<BurstSpan> spans = find_bursts(samples, rate);
  if (spans.empty()) return {};
  const decoder::Baseband bb = decoder::to_baseband(samples, rate);
  if (bb.z.size() < 16) return {};
  const Prefix prefix(bb.z);
  const double fe = bb.rate;
  SoundView v{bb, prefix};
  v.begin = std::min(bb.z.size(),
                     static_cast<size_t>(static_cast<double>(spans.front().first) * fe / rate));
  v.end = std::min(bb.z.size(),
                   static_cast<size_t>(
                       static_cast<double>(spans.back().first + spans.back().count) * fe / rate));
  if (v.end <= v.begin + 8) return {};

  // Noise power per sample: a low percentile of the power of short blocks (the spaces of the
  // keying and the noise around the ping), scaled to the mean of a chi-square of that many
  // degrees of freedom.
  constexpr size_t kBlock = 8;
  std::vector<double> blocks;
  double peak = 0;
  for (size_t i = 0; i + kBlock <= bb.z.size(); i += kBlock) {
    double e = 0;
    for (size_t j = i; j < i + kBlock; ++j) e += std::norm(std::complex<double>(bb.z[j]));
    blocks.push_back(e / kBlock);
    peak = std::max(peak, e / kBlock);
  }
  if (blocks.empty() || peak <= 0) return {};
  const auto q = blocks.begin() + static_cast<std::ptrdiff_t>(blocks.size() / 5);
  std::nth_element(blocks.begin(), q, blocks.end());
  v.noise = std::max(*q / (1.0 - 0.8416 / std::sqrt(static_cast<double>(kBlock))), peak * 1e-6);

  // Smoothings from a quarter of a millisecond up, each tried for the speed it suits. Each
  // distinct grid found is read once; the reading that explains most of the evidence wins (a
  // grid too slow leaves slots half full, one too fast breaks the dashes out of the table).
  std::vector<Candidate> candidates;
  std::vector<Smoothing> smoothings;
  for (double len = 2; len * 8 < static_cast<double>(v.end - v.begin); len *= 1.5) {
    Smoothing seen;
    auto c = try_smoothing(v, static_cast<size_t>(std::lround(len)), settings, seen);
    if (!seen.amplitude.empty()) smoothings.push_back(std::move(seen));
    if (!c) continue;
    auto same = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& o) {
      return std::abs(o.grid.dot_s / c->grid.dot_s - 1.0) < 0.02;
    });
    if (same == candidates.end()) {
      candidates.push_back(std::move(*c));
    } else if (c->score < same->score) {
      *same = std::move(*c);
    }
  }
  // The grids are compared on the evidence as it is, unbounded: a bound would make a slot half
  // full worth as much as a full one at a high SNR.
  const auto first_amplitude = [&](const Candidate& c) {
    const Grid& cg = c.grid;
    std::vector<double> amp(cg.slots());
    for (size_t k = 0; k < cg.slots(); ++k) {
      const double centre = (cg.edges[k] + cg.edges[k + 1]) / 2 * fe;
      const double raw =
          0.9 * c.amplitude[std::min(bb.z.size() - 1, static_cast<size_t>(std::max(0.0, centre)))];
      amp[k] = std::sqrt(std::max(raw * raw - v.noise / c.smoothing, 0.01 * raw * raw));
    }
    follow_fades(cg, prefix, fe, v.noise, amp);
    return amp;
  };
  // Each grid is read as found, and the grids of the keying's rhythm that no fitted grid is near;
  // the two fitted grids that explain most are read again on the grid of one dot that lines up
  // best with the keying near them. The reading that explains most wins.
  const auto gain_of = [&](const Candidate& c) {
    const SlotEvidence e = sound_evidence(c.grid, prefix, fe, v.noise, first_amplitude(c), false);
    return decoder::read_slots(c.grid, e).gain;
  };
  std::vector<std::pair<double, size_t>> ranked;
  for (size_t i = 0; i < candidates.size(); ++i) ranked.emplace_back(gain_of(candidates[i]), i);
  if (ranked.empty()) return {};
  const size_t fitted = candidates.size();
  const Grid like = candidates[std::max_element(ranked.begin(), ranked.end())->second].grid;
  const std::vector<double> dots = rhythm_dots(smoothings, fe, settings);
  add_rhythm_candidates(candidates, dots, smoothings, like, prefix, fe, v.noise);
  for (size_t i = fitted; i < candidates.size(); ++i) {
    ranked.emplace_back(gain_of(candidates[i]), i);
  }
  std::sort(ranked.begin(), ranked.end(), std::greater<>());
  const Candidate* best = &candidates[ranked.front().second];
  double best_gain = ranked.front().first;
  std::vector<Candidate> aligned;
  aligned.reserve(2);  // `best` may point into it: no reallocation

  // The two fitted grids that explain most, aligned with the keying.
  size_t tried = 0;
  for (size_t r = 0; r < ranked.size() && tried < 2; ++r) {
    const Candidate& c = candidates[ranked[r].second];
    if (c.aligned) continue;
    ++tried;
    // Aligned near the rhythm's dot where that is within reach: the fit's dot is the rougher.
    const auto closest = std::min_element(dots.begin(), dots.end(), [&](double a, double b) {
      return dot_distance(a, c.grid.dot_s) < dot_distance(b, c.grid.dot_s);
    });
    const bool steered = closest != dots.end() && dot_distance(*closest, c.grid.dot_s) < kFitReach;
    Grid near = c.grid;
    if (steered) near.dot_s = *closest;
    auto ag = aligned_grid(near, prefix, fe, v.noise, steered ? kLineReach : kFitReach);
    if (!ag) continue;
    aligned.push_back({std::move(*ag), c.amplitude, c.smoothing, c.score, true});
    const double gain = gain_of(aligned.back());
    if (gain > best_gain) {
      best = &aligned.back();
      best_gain = gain;
    }
  }
  // A short pause of the grid, found where the marks sank into a fade, is read like the rest now
  // that the amplitude follows the fade.
  Grid g = best->grid;
  decoder::open_short_pauses(g, kShortPauseDots);
  // Evidence per slot: the matched sum over the middle of the slot against the noise, for a
  // mark of the amplitude followed there.
  SlotEvidence ev = sound_evidence(g, prefix, fe, v.noise, first_amplitude(*best));
  const decoder::Reading first = decoder::read_slots(g, ev);
  // Again with the amplitude measured on the marks of that reading, on a grid fitted to the
  // edges of those marks measured where the reading put them; a few rounds while the reading
  // explains more (a grid a little off reads the middle of a burst right, whose edges then
  // set the grid right at its ends).
  decoder::Reading reading = first;
  for (int round = 0; round < 3 && !reading.elements.empty(); ++round) {
    std::vector<double> amp = amplitude_from_marks(g, reading.elements, prefix, fe, v.noise);
    auto finer =
        decoder::refit_grid(g, measure_edges(g, reading.slot_bits, amp, prefix, fe, v.noise));
    const Grid& next = finer ? *finer : g;
    follow_fades(next, prefix, fe, v.noise, amp);
    SlotEvidence e = sound_evidence(next, prefix, fe, v.noise, amp);
    decoder::Reading r = decoder::read_slots(next, e);
    if (round > 0 && r.gain <= reading.gain) break;
    ev = std::move(e);
    reading = std::move(r);
    if (!finer) break;
    g = std::move(*finer);
  }
  std::vector<double> mark_power;
  DecodedBurst out = finish(g, ev);
  if (out.text.empty()) return out;
  std::vector<double> strength;
  for (const DecodedElement& e : out.elements) {
    const double a = e.start_s * fe, b = e.end_s * fe;
    strength.push_back(std::norm(prefix.sum(a, b)) / ((b - a) * v.noise));
  }
  drop_weak(out, strength);
  if (out.text.empty()) return out;
  mark_rising_starts(out, prefix, fe, v.noise);
  if (mostly_e_and_t(out.text)) return {};
  out.tone_hz = bb.tone_hz;
  for (const DecodedElement& e : out.elements) {
    const double a = e.start_s * fe, b = e.end_s * fe;
    const double y = std::abs(prefix.sum(a, b)) / (b - a);
    mark_power.push_back(y * y - v.noise / (b - a));
  }
  std::nth_element(mark_power.begin(),
                   mark_power.begin() + static_cast<std::ptrdiff_t>(mark_power.size() / 2),
                   mark_power.end());
  const double p = mark_power[mark_power.size() / 2];
  if (p > 0) out.snr_db = 10.0 * std::log10(p / (v.noise * 2500.0 / fe));
  return out;
}

namespace {

// Mark stretches of capture entries in the line's form: entries alternate, and the longest one
// is a space (the silence before or between pings).
std::vector<Run> line_marks(const std::vector<double>& change_s, std::span<const uint16_t> e) {
  const auto longest = static_cast<size_t>(std::max_element(e.begin(), e.end()) - e.begin());
  const size_t mark_parity = (longest + 1) % 2;
  std::vector<Run> marks;
  for (size_t i = 0; i < e.size(); ++i) {
    if (i % 2 != mark_parity) continue;
    const double start = i == 0 ? 0.0 : change_s[i - 1];
    marks.push_back({start, change_s[i]});
  }
  return marks;
}

// Mark stretches from a tone's zero crossings: runs of half-period entries, each run widened by
// half a period at either end (the tone is there before its first crossing and after its last).
std::vector<Run> crossing_marks(const std::vector<double>& change_s, std::span<const uint16_t> e,
                                double half_period_s) {
  std::vector<Run> marks;
  const double limit = 1.6 * half_period_s * platform::kTimerStepsPerSecond;
  bool open = false;
  for (size_t i = 0; i < e.size(); ++i) {
    const bool in_mark = static_cast<double>(e[i]) <= limit;
    if (in_mark && i > 0) {
      if (!open) {
        marks.push_back({change_s[i - 1] - half_period_s / 2, change_s[i] + half_period_s / 2});
        open = true;
      } else {
        marks.back().end = change_s[i] + half_period_s / 2;
      }
    } else {
      open = false;
    }
  }
  return marks;
}

}  // namespace

namespace {

// The reading of changes at `change_s` (seconds from the change before the first), whose
// intervals in timer steps are `delta_t_steps` (16-bit: a longer gap counts as 65535 steps).
DecodedBurst decode_change_seconds(const std::vector<double>& change_s,
                                   std::span<const uint16_t> delta_t_steps, ChangeForm form,
                                   const DecoderSettings& settings) {
  if (delta_t_steps.size() < 5) return {};
  const double t = change_s.back();
  // The typical entry: in the zero-crossing form nearly all entries are one half-period of the
  // tone, alike to a few percent; on the line, dots, dashes and gaps of several lengths mix.
  std::vector<uint16_t> sorted(delta_t_steps.begin(), delta_t_steps.end());
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double half_period_s = median / platform::kTimerStepsPerSecond;
  if (form == ChangeForm::automatic) {
    const double tone = 1.0 / (2.0 * half_period_s);
    const auto alike = std::count_if(sorted.begin(), sorted.end(), [&](uint16_t x) {
      return std::abs(static_cast<double>(x) - median) <= 0.15 * median;
    });
    const bool crossings = tone >= 250.0 && tone <= 3500.0 &&
                           static_cast<double>(alike) >= 0.7 * static_cast<double>(sorted.size());
    form = crossings ? ChangeForm::zero_crossings : ChangeForm::line;
  }
  const std::vector<Run> marks = form == ChangeForm::line
                                     ? line_marks(change_s, delta_t_steps)
                                     : crossing_marks(change_s, delta_t_steps, half_period_s);
  auto grid =
      decoder::fit_grid(marks, dot_of(settings.max_lpm), dot_of(settings.min_lpm), 0.0, t + 0.1);
  if (!grid) return {};
  // Evidence per slot: the share of its middle that is key-down.
  constexpr double kScale = 8.0;
  SlotEvidence ev;
  ev.llr.resize(grid->slots());
  ev.fill.resize(grid->slots());
  ev.spread.assign(grid->slots(), 0.0);
  ev.early.resize(grid->slots());
  ev.late.resize(grid->slots());
  ev.full.assign(grid->slots(), kScale);
  size_t first = 0, first_whole = 0;
  for (size_t k = 0; k < grid->slots(); ++k) {
    const double t0 = grid->edges[k], t1 = grid->edges[k + 1];
    const double a = t0 + 0.1 * (t1 - t0), b = t1 - 0.1 * (t1 - t0);
    while (first < marks.size() && marks[first].end <= a) ++first;
    double down = 0;
    for (size_t i = first; i < marks.size() && marks[i].start < b; ++i) {
      down += std::max(0.0, std::min(b, marks[i].end) - std::max(a, marks[i].start));
    }
    ev.llr[k] = kScale * (2.0 * down / (b - a) - 1.0);
    while (first_whole < marks.size() && marks[first_whole].end <= t0) ++first_whole;
    double all = 0;
    for (size_t i = first_whole; i < marks.size() && marks[i].start < t1; ++i) {
      all += std::max(0.0, std::min(t1, marks[i].end) - std::max(t0, marks[i].start));
    }
    ev.fill[k] = all / (t1 - t0);
    const double mid = (t0 + t1) / 2;
    double early = 0, late = 0;
    for (size_t i = first_whole; i < marks.size() && marks[i].start < t1; ++i) {
      early += std::max(0.0, std::min(mid, marks[i].end) - std::max(t0, marks[i].start));
      late += std::max(0.0, std::min(t1, marks[i].end) - std::max(mid, marks[i].start));
    }
    ev.early[k] = early / (mid - t0);
    ev.late[k] = late / (t1 - mid);
  }
  DecodedBurst out = finish(*grid, ev);
  if (form == ChangeForm::zero_crossings && !out.text.empty()) {
    out.tone_hz = 1.0 / (2.0 * half_period_s);
  }
  return out;
}

}  // namespace

DecodedBurst decode_changes(std::span<const uint16_t> delta_t_steps, ChangeForm form,
                            const DecoderSettings& settings) {
  std::vector<double> change_s(delta_t_steps.size());
  double t = 0;
  for (size_t i = 0; i < delta_t_steps.size(); ++i) {
    t += static_cast<double>(delta_t_steps[i]) / platform::kTimerStepsPerSecond;
    change_s[i] = t;
  }
  return decode_change_seconds(change_s, delta_t_steps, form, settings);
}

DecodedBurst decode_change_times(std::span<const double> change_s, ChangeForm form,
                                 const DecoderSettings& settings) {
  if (change_s.size() < 2) return {};
  // The line was quiet before the first change: that quiet comes first, as the entry before the
  // first change, so that the first character is read whole rather than taken for one cut by
  // the start. Entries as the capture would hold them: a gap too long for 16 bits is held at
  // 65535 steps (only the form and the parity of marks are taken from them).
  constexpr double kQuiet = 0.1;
  std::vector<double> from_first(change_s.size());
  std::vector<uint16_t> steps(change_s.size());
  for (size_t i = 0; i < change_s.size(); ++i) {
    from_first[i] = kQuiet + (change_s[i] - change_s[0]);
    const double interval =
        (i == 0 ? kQuiet : change_s[i] - change_s[i - 1]) * platform::kTimerStepsPerSecond;
    steps[i] = static_cast<uint16_t>(std::clamp(std::round(interval), 0.0, 65535.0));
  }
  return decode_change_seconds(from_first, steps, form, settings);
}

}  // namespace vela
