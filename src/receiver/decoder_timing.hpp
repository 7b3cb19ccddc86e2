// The source-independent half of the Morse decoder: the time grid of the dots fitted to the marks
// seen, and the reading of the grid's slots against the Morse table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "receiver/morse_decoder.hpp"

namespace vela::decoder {

// A stretch of key-down seen in the input, in seconds.
struct Run {
  double start = 0;
  double end = 0;
};

// Consecutive slots of one dot each: slot k lasts from edges[k] to edges[k + 1]. The grid
// follows a slow drift of the sender's speed; across a long pause, where the keying gives no
// timing, a few slots flagged `pause` stand for the silence.
struct Grid {
  std::vector<double> edges;
  std::vector<bool> pause;  // per slot
  // Per edge: its place on the keyed grid (whole dots, NaN inside a pause) and its segment.
  std::vector<double> unit;
  std::vector<int> segment;
  double dot_s = 0;         // mean dot over the keyed stretches
  double misfit = 0;        // mean squared distance of the edges from the grid (in dots)
  size_t fitted_edges = 0;  // edges the fit saw
  size_t slots() const { return edges.empty() ? 0 : edges.size() - 1; }
};

// How well the runs fit whole numbers of dots of length `dot` (lower is better), per run.
double run_misfit(const std::vector<Run>& marks, double dot);

// Fits the grid to the marks (sorted, apart), with a dot between min_dot and max_dot seconds,
// extended a few slots either side within [begin, end]. Nothing when there are too few marks
// to tell a speed.
std::optional<Grid> fit_grid(const std::vector<Run>& marks, double min_dot, double max_dot,
                             double begin, double end);

// Clears the pause flags of the pauses at most `most_dots` dots long whose slots all last about
// a dot: the marks a first fit missed there (sunk in a fade) are read like the others. The slots'
// places on the keyed grid stay unknown, so refitting still leaves them out.
void open_short_pauses(Grid& grid, double most_dots);

// An edge of a mark as measured in the input, at grid edge `index`.
struct EdgeTime {
  size_t index = 0;
  double t = 0;
};

// The grid fitted again to edges measured where a reading put them: every edge's whole number
// of dots is known then, so the fit is finer than the first one. Nothing when the measured
// edges do not make a grid near the old one.
std::optional<Grid> refit_grid(const Grid& grid, const std::vector<EdgeTime>& edges);

// Evidence per slot: `llr` the log-likelihood ratio of key-down over key-up from the middle of
// the slot, `full` the ratio a cleanly keyed slot would give (the scale that says what "strong"
// means); `fill` the share of the whole slot that is key-down and `spread` its standard
// deviation in noise (where a ping cut an element, the part left shows as a slot neither empty
// nor full).
struct SlotEvidence {
  std::vector<double> llr;
  std::vector<double> full;
  std::vector<double> fill;
  std::vector<double> spread;
  // The same share over each half of the slot: a ping cut inside an element leaves a slot
  // empty on one side and full on the other, where a ping's rise fills it gradually.
  std::vector<double> early, late;
};

struct Reading {
  std::string text;
  std::vector<DecodedElement> elements;
  std::vector<int> slot_bits;  // 1 for slots read as key-down
  // Log-likelihood of the reading over reading every slot as key-up: how much of the evidence
  // the reading explains, comparable between grids over the same input.
  double gain = 0;
  // Mean agreement of the slots inside the characters with the reading (1: every slot as
  // clear as a clean keying, 0: no evidence either way, below: against it).
  double agreement = 0;
};

// The likeliest text for the slots: a search over the Morse table's characters, the gaps between
// characters and words, and a ping cut inside a character at either end.
Reading read_slots(const Grid& grid, const SlotEvidence& evidence);

}  // namespace vela::decoder
