// Benchmark of the Morse decoder: character error rate and speed error over generated meteor
// pings (calls, reports, CQs at 1000 to 8000 letters a minute, 20 to 3 dB in 2.5 kHz, several
// pitches, rates, keyings and envelopes, some cut), and the CPU time to read 10 s at 48 kHz.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../tests/support/ping_sound.hpp"
#include "morse/table.hpp"
#include "receiver/morse_decoder.hpp"

namespace {

using vela::DecodedBurst;
using vela::testing::Ping;
using vela::testing::PingEnvelope;
using vela::testing::PingParams;

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

std::string random_call(std::mt19937& g) {
  static const char* prefixes[] = {"F", "DL", "OK", "G", "SM", "I", "OH", "SP", "PA", "EA", "YU"};
  std::uniform_int_distribution<int> letter(0, 25), digit(0, 9), len(2, 3), pick(0, 10), coin(0, 5);
  std::string c = prefixes[pick(g)];
  c += static_cast<char>('0' + digit(g));
  for (int i = len(g); i > 0; --i) c += static_cast<char>('A' + letter(g));
  if (coin(g) == 0) c += "/P";
  return c;
}

std::string random_text(std::mt19937& g) {
  static const char* reports[] = {"26 26", "27", "RRR", "73", "R26", "RRR 73", "38 38"};
  std::uniform_int_distribution<int> kind(0, 2), rep(0, 6);
  const std::string a = random_call(g), b = random_call(g);
  switch (kind(g)) {
    case 0:
      return "CQ " + a + " " + a;
    case 1:
      return b + " " + a + " " + reports[rep(g)];
    default:
      return a + " " + reports[rep(g)] + " " + reports[rep(g)];
  }
}

// The part of the ping a listener can be asked to read: inside the cut, from when the rise is
// half-way up, and for an underdense trail until it has faded 6 dB below its peak.
double audible_start(const PingParams& p, const Ping& ping) {
  return ping.ping_start_s + (p.envelope == PingEnvelope::steady ? 0.0 : 0.5 * p.rise_s);
}

double audible_end(const PingParams& p, const Ping& ping) {
  double end = ping.ping_end_s;
  if (p.envelope == PingEnvelope::underdense) {
    end = std::min(end, ping.ping_start_s + p.rise_s + p.decay_s * std::log(2.0));
  }
  return end;
}

// The character a ping's cut leaves of `pc`: its marks as heard between `a` and `b`, a part of a
// mark read as a dot below two dots and as a dash from two, a part shorter than half a dot not
// heard at all; 0 when nothing is left or what is left is no character of the table.
char heard_char(const vela::testing::PingChar& pc, double a, double b, double dot) {
  std::string pattern;
  for (const auto& [start, end] : pc.elements) {
    const double len = std::min(end, b) - std::max(start, a);
    if (len < 0.5 * dot) continue;
    pattern += len < 2 * dot ? '1' : '2';
  }
  if (pattern.empty()) return 0;
  for (int c = 0; c < 256; ++c) {
    const int row = vela::morse_row(static_cast<uint8_t>(c));
    if (row >= 0 && pattern == vela::AA[row] + 1) return static_cast<char>(c);
  }
  return 0;
}

// The texts a reading of the ping may give without an error: the characters keyed whole between
// `from` and `to`; before them, the characters keyed during the rise and the one the ping's start
// cuts (as what is left of it), read or left out; after them, those ending within a dot past
// `to` and the one the ping's end cuts, read or left out. A cut character left as no character
// can only be left out.
std::vector<std::string> acceptable_texts(const Ping& ping, double from, double to) {
  struct Heard {
    char c;
    bool word_before;
  };
  std::vector<Heard> lead, core, trail;
  for (const auto& pc : ping.chars) {
    if (pc.end_s <= ping.ping_start_s || pc.start_s >= ping.ping_end_s) continue;
    if (pc.start_s >= from && pc.end_s <= to) {
      core.push_back({pc.c, pc.word_before});
    } else if (pc.start_s < from && core.empty()) {
      const char c = pc.start_s >= ping.ping_start_s
                         ? pc.c
                         : heard_char(pc, ping.ping_start_s, ping.ping_end_s, ping.dot_s);
      if (c == 0) lead.clear();
      if (c != 0) lead.push_back({c, pc.word_before});
    } else if (pc.start_s >= from && trail.size() < 2) {
      const bool whole = pc.end_s <= ping.ping_end_s && pc.end_s <= to + ping.dot_s;
      const bool cut = pc.end_s > ping.ping_end_s;
      const char c = whole ? pc.c
                     : cut ? heard_char(pc, ping.ping_start_s, ping.ping_end_s, ping.dot_s)
                           : 0;
      if (c == 0) break;
      trail.push_back({c, pc.word_before});
      if (!whole) break;
    }
  }
  std::vector<std::string> out;
  for (size_t i = 0; i <= lead.size(); ++i) {
    for (size_t j = 0; j <= trail.size(); ++j) {
      std::vector<Heard> all(lead.begin() + static_cast<std::ptrdiff_t>(i), lead.end());
      all.insert(all.end(), core.begin(), core.end());
      all.insert(all.end(), trail.begin(), trail.begin() + static_cast<std::ptrdiff_t>(j));
      std::string t;
      for (const Heard& h : all) {
        if (h.word_before && !t.empty()) t += ' ';
        t += h.c;
      }
      out.push_back(t);
    }
  }
  return out;
}

// The decoded characters that fall in [from, to] (a dot's slack), with '_' and blanks at either
// end removed: a cut character may be shown as unreadable or left out, never as a letter.
std::string decoded_within(const DecodedBurst& d, double from, double to, double dot) {
  std::vector<bool> keep(d.text.size(), false);
  for (size_t i = 0; i < d.text.size(); ++i) keep[i] = d.text[i] == ' ';
  std::vector<double> first(d.text.size(), INFINITY), last(d.text.size(), -INFINITY);
  for (const auto& e : d.elements) {
    first[e.char_index] = std::min(first[e.char_index], e.start_s);
    last[e.char_index] = std::max(last[e.char_index], e.end_s);
  }
  std::string t;
  for (size_t i = 0; i < d.text.size(); ++i) {
    if (d.text[i] == ' ' || (first[i] >= from - dot && last[i] <= to + dot)) t += d.text[i];
  }
  const auto edge = [](char c) { return c == '_' || c == ' '; };
  while (!t.empty() && edge(t.front())) t.erase(t.begin());
  while (!t.empty() && edge(t.back())) t.pop_back();
  std::string squeezed;
  for (char c : t) {
    if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
    squeezed += c;
  }
  return squeezed;
}

struct Cell {
  size_t errors = 0, chars = 0, bursts = 0, decoded = 0;
  std::vector<double> speed_error;  // relative, on bursts that decode
};

PingParams random_params(std::mt19937& g, double lpm, double snr) {
  static const uint32_t rates[] = {8000, 11025, 16000, 22050, 44100, 48000};
  std::uniform_real_distribution<double> u(0, 1);
  PingParams p;
  p.text = random_text(g);
  p.lpm = lpm;
  p.snr_db = snr;
  p.tone_hz = 600 + 1400 * u(g);
  p.rate = rates[std::uniform_int_distribution<int>(0, 5)(g)];
  p.edge_s = u(g) < 0.5 ? 0.0 : 0.15 * vela::testing::ping_dot_s(lpm);
  const double e = u(g);
  if (e < 0.4) {
    p.envelope = PingEnvelope::steady;
  } else if (e < 0.75) {
    p.envelope = PingEnvelope::underdense;
    p.decay_s = 0.02 + 0.28 * u(g);
  } else {
    p.envelope = PingEnvelope::overdense;
    p.flutter_hz = 3 + 10 * u(g);
    p.flutter_depth = 0.3 + 0.4 * u(g);
  }
  if (u(g) < 0.2) p.cut_start_dots = 1 + 6 * u(g);
  if (u(g) < 0.2) p.cut_end_dots = 1 + 6 * u(g);
  p.seed = static_cast<uint32_t>(g());
  return p;
}

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // -v: one line per ping read wrongly, numbered, its settings in full (enough to make the same
  // ping again in a test); --seed N: another set of pings than the usual
  // one; --ping K: read only ping K of the set (the number -v gives it) and print its reading,
  // to follow one loss alone.
  bool verbose = false;
  uint32_t seed = 2026;
  int only = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-v") verbose = true;
    if (arg == "--seed" && i + 1 < argc) seed = static_cast<uint32_t>(std::stoul(argv[++i]));
    if (arg == "--ping" && i + 1 < argc) only = std::stoi(argv[++i]);
  }
  if (only >= 0) verbose = true;
  const double speeds[] = {1000, 2000, 4000, 8000};
  const double snrs[] = {20, 10, 6, 3};
  // Goals for the character error rate, by SNR row and speed column; negative: none set.
  const double goals[4][4] = {{0.01, 0.01, 0.01, 0.01},
                              {0.01, 0.01, 0.03, 0.35},
                              {0.02, 0.05, 0.10, -1},
                              {0.05, 0.25, -1, -1}};
  constexpr int kPings = 24;
  std::mt19937 g(seed);
  Cell cells[4][4];
  // The same by envelope (steady, underdense, overdense) and by whether the ping was cut.
  Cell by_envelope[4][3], by_cut[4][2];
  std::vector<double> all_speed_errors;
  size_t confident_wrong_speed = 0;
  int number = -1;
  for (size_t si = 0; si < 4; ++si) {
    for (size_t vi = 0; vi < 4; ++vi) {
      Cell& c = cells[si][vi];
      for (int i = 0; i < kPings; ++i) {
        const PingParams p = random_params(g, speeds[vi], snrs[si]);
        ++number;
        if (only >= 0 && number != only) continue;
        const Ping ping = vela::testing::make_ping(p);
        const double from = audible_start(p, ping), to = audible_end(p, ping);
        const std::string want = vela::testing::text_within(ping, ping.ping_start_s, to);
        if (want.empty()) continue;
        const DecodedBurst d = vela::decode_sound(ping.samples, ping.rate);
        const std::string got = decoded_within(d, ping.ping_start_s, to, ping.dot_s);
        size_t errors = SIZE_MAX;
        for (const std::string& t : acceptable_texts(ping, from, to)) {
          errors = std::min(errors, edit_distance(got, t));
        }
        if (verbose && (only >= 0 || errors > 0 || std::abs(d.lpm - p.lpm) > 0.01 * p.lpm)) {
          std::printf(
              "#%d %5.0f lpm %4.1f dB %5u Hz %.9g Hz env %d decay %.9g flutter %.9g Hz %.9g edge "
              "%.9g cut %.9g/%.9g seed %u sent '%s': want '%s' got '%s' (all '%s') at %.1f lpm "
              "agreement %.2f\n",
              number, p.lpm, p.snr_db, p.rate, p.tone_hz, static_cast<int>(p.envelope), p.decay_s,
              p.flutter_hz, p.flutter_depth, p.edge_s, p.cut_start_dots, p.cut_end_dots, p.seed,
              p.text.c_str(), want.c_str(), got.c_str(), d.text.c_str(), d.lpm, d.agreement);
        }
        c.errors += errors;
        c.chars += want.size();
        for (Cell* part : {&by_envelope[si][static_cast<int>(p.envelope)],
                           &by_cut[si][p.cut_start_dots > 0 || p.cut_end_dots > 0 ? 1 : 0]}) {
          part->errors += errors;
          part->chars += want.size();
        }
        ++c.bursts;
        if (!d.text.empty()) {
          ++c.decoded;
          const double err = std::abs(d.lpm - p.lpm) / p.lpm;
          c.speed_error.push_back(err);
          all_speed_errors.push_back(err);
          if (err > 0.01) ++confident_wrong_speed;
        }
      }
    }
  }

  if (only >= 0) return 0;
  std::printf("Character error rate (edit distance / characters sent), %d pings a cell\n", kPings);
  std::printf("%-7s", "SNR");
  for (double v : speeds) std::printf(" | %4.0f lpm: CER  goal ", v);
  std::printf("\n");
  for (size_t si = 0; si < 4; ++si) {
    std::printf("%4.0f dB", snrs[si]);
    for (size_t vi = 0; vi < 4; ++vi) {
      const Cell& c = cells[si][vi];
      const double cer = c.chars ? static_cast<double>(c.errors) / static_cast<double>(c.chars) : 0;
      const double goal = goals[si][vi];
      if (goal < 0) {
        std::printf(" | %6.1f %%   --        ", 100 * cer);
      } else {
        std::printf(" | %6.1f %% <=%4.0f %% %s", 100 * cer, 100 * goal, cer <= goal ? "ok" : "NO");
      }
    }
    std::printf("\n");
  }
  std::printf(
      "\nBy envelope and cut, all speeds\n%-7s | steady | underdense | overdense | whole | cut\n",
      "SNR");
  const auto rate = [](const Cell& c) {
    return c.chars ? 100.0 * static_cast<double>(c.errors) / static_cast<double>(c.chars) : 0.0;
  };
  for (size_t si = 0; si < 4; ++si) {
    std::printf("%4.0f dB | %4.1f %% | %8.1f %% | %7.1f %% | %3.1f %% | %3.1f %%\n", snrs[si],
                rate(by_envelope[si][0]), rate(by_envelope[si][1]), rate(by_envelope[si][2]),
                rate(by_cut[si][0]), rate(by_cut[si][1]));
  }
  std::printf("\nSpeed error on bursts that decode (goal: within 1 %% on every one)\n");
  for (size_t si = 0; si < 4; ++si) {
    std::printf("%4.0f dB", snrs[si]);
    for (size_t vi = 0; vi < 4; ++vi) {
      const Cell& c = cells[si][vi];
      const double mx = c.speed_error.empty()
                            ? NAN
                            : *std::max_element(c.speed_error.begin(), c.speed_error.end());
      std::printf(" | %4.0f: med %5.2f %% max %6.2f %% (%zu/%zu)", speeds[vi],
                  100 * median(c.speed_error), 100 * mx, c.decoded, c.bursts);
    }
    std::printf("\n");
  }
  std::printf("all: median %.3f %%, max %.2f %%, %zu of %zu decoded bursts beyond 1 %%\n",
              100 * median(all_speed_errors),
              all_speed_errors.empty()
                  ? NAN
                  : 100 * *std::max_element(all_speed_errors.begin(), all_speed_errors.end()),
              confident_wrong_speed, all_speed_errors.size());

  // CPU time: 10 s at 48 kHz, five pings at 2000 lpm in noise at 10 dB, split and read.
  {
    std::vector<float> rec(480000, 0.0f);
    const auto noise = vela::testing::white_noise(
        48000, vela::testing::noise_rms_for(0.5, 10, 48000), std::chrono::seconds{10}, 5);
    std::copy(noise.begin(), noise.end(), rec.begin());
    std::mt19937 gg(7);
    for (int i = 0; i < 5; ++i) {
      PingParams p = random_params(gg, 2000, INFINITY);
      p.rate = 48000;
      p.lead_s = 0.05;
      const Ping ping = vela::testing::make_ping(p);
      const size_t at = static_cast<size_t>(i) * 96000 + 4800;
      for (size_t j = 0; j < ping.samples.size() && at + j < rec.size(); ++j) {
        rec[at + j] += ping.samples[j];
      }
    }
    double best = INFINITY;
    size_t read = 0;
    for (int rep = 0; rep < 5; ++rep) {
      const double t0 = thread_cpu_seconds();
      const auto spans = vela::find_bursts(rec, 48000);
      read = 0;
      for (const auto& s : spans) {
        const auto d =
            vela::decode_sound(std::span<const float>(rec).subspan(s.first, s.count), 48000);
        read += d.text.empty() ? 0 : 1;
      }
      best = std::min(best, thread_cpu_seconds() - t0);
    }
    std::printf("\n10 s of 48 kHz sound (%zu pings read): %.1f ms on one core (goal < 50 ms) %s\n",
                read, 1e3 * best, best < 0.05 ? "ok" : "NO");
  }
  return 0;
}
