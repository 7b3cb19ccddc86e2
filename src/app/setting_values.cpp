// Reading and checking the values of the identity, line, tone, clock and playback settings.
#include "app/setting_values.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vela::app {

namespace {

// Upper-cases byte by byte, so each identity parser accepts lower case and stores upper case.
std::string upper(std::string_view value) {
  std::string s(value);
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// ASCII capitals only. Callers upper-case first, so lower-case input still counts as letters.
bool is_letter(char ch) {
  return ch >= 'A' && ch <= 'Z';
}
bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

// Wraps the value as typed, before upper-casing, so the error shows the operator's own text.
std::string quoted(std::string_view value) {
  return "« " + std::string(value) + " »";
}

}  // namespace

bool parse_call(std::string_view value, std::string& out, std::string& error) {
  const std::string call = upper(value);
  size_t parts = 0;
  bool main_part = false;  // a part with both a letter and a digit, as every callsign has
  bool ok = !call.empty();
  // After the last part, start becomes size + 1 and the loop ends. A trailing or doubled '/'
  // yields an empty part that fails. "F/DL1ABC/P" gives the three parts F, DL1ABC and P.
  for (size_t start = 0; ok && start <= call.size();) {
    size_t end = call.find('/', start);
    if (end == std::string::npos) end = call.size();
    const std::string_view part = std::string_view(call).substr(start, end - start);
    ++parts;
    // ok is replaced for each part, and the loop condition stops at the first bad part.
    ok = !part.empty() && std::all_of(part.begin(), part.end(),
                                      [](char ch) { return is_letter(ch) || is_digit(ch); });
    if (std::any_of(part.begin(), part.end(), is_letter) &&
        std::any_of(part.begin(), part.end(), is_digit)) {
      main_part = true;
    }
    start = end + 1;
  }
  // At most three parts (two '/'), at most 20 characters, and at least one part mixing letters and
  // digits: "F6ABC" passes, "ABC/DEF" does not.
  if (!ok || parts > 3 || !main_part || call.size() > 20) {
    error = "call " + quoted(value) +
            " n'est pas un indicatif : des lettres et des chiffres, avec au plus deux parties "
            "après « / », par exemple call = F6ABC ou call = F/DL1ABC/P.";
    return false;
  }
  out = call;
  return true;
}

bool parse_square(std::string_view value, std::string& out, std::string& error) {
  const std::string square = upper(value);
  // Empty means no square; otherwise exactly two letters.
  if (!square.empty() && !(square.size() == 2 && is_letter(square[0]) && is_letter(square[1]))) {
    error = "square " + quoted(value) +
            " doit être deux lettres (envoyées après « / » dans les appels D et X), ou rien, "
            "par exemple square = JN.";
    return false;
  }
  out = square;
  return true;
}

bool parse_qra(std::string_view value, std::string& out, std::string& error) {
  const std::string qra = upper(value);
  // Empty is accepted; otherwise letter, letter, digit, digit, letter, as in ZZ00A.
  const bool ok = qra.empty() || (qra.size() == 5 && is_letter(qra[0]) && is_letter(qra[1]) &&
                                  is_digit(qra[2]) && is_digit(qra[3]) && is_letter(qra[4]));
  if (!ok) {
    error = "qra " + quoted(value) +
            " n'est pas un ancien locator QRA (deux lettres, deux chiffres, une lettre), "
            "par exemple qra = ZZ00A, ou rien.";
    return false;
  }
  out = qra;
  return true;
}

bool parse_locator(std::string_view value, std::string& out, std::string& error) {
  const std::string loc = upper(value);
  // Exactly six characters, never empty: field letters A–R, square digits, subsquare letters A–X;
  // "jn18du" becomes JN18DU.
  const bool ok = loc.size() == 6 && loc[0] >= 'A' && loc[0] <= 'R' && loc[1] >= 'A' &&
                  loc[1] <= 'R' && is_digit(loc[2]) && is_digit(loc[3]) && loc[4] >= 'A' &&
                  loc[4] <= 'X' && loc[5] >= 'A' && loc[5] <= 'X';
  if (!ok) {
    error = "locator " + quoted(value) +
            " n'est pas un locator Maidenhead de six caractères (A-R A-R 0-9 0-9 A-X A-X), "
            "par exemple locator = JN18DU.";
    return false;
  }
  out = loc;
  return true;
}

bool parse_port_line(std::string_view name, std::string_view value, platform::PortLine& out,
                     std::string& error) {
  // Exact, case-sensitive match: "DTR" is refused.
  if (value == "none") {
    out = platform::PortLine::none;
  } else if (value == "dtr") {
    out = platform::PortLine::dtr;
  } else if (value == "rts") {
    out = platform::PortLine::rts;
  } else {
    error = std::string(name) + " " + quoted(value) +
            " inconnu : donner none, dtr ou rts, par exemple " + std::string(name) + " = rts.";
    return false;
  }
  return true;
}

bool parse_integer(std::string_view name, std::string_view value, int low, int high,
                   std::string_view example, int& out, std::string& error) {
  int n = 0;
  const char* end = value.data() + value.size();
  // from_chars rejects leading spaces and '+', and sets an error on overflow. ptr != end refuses
  // trailing text such as "12x". With low 1 and high 60, "75" is refused by range.
  const auto [ptr, ec] = std::from_chars(value.data(), end, n);
  if (value.empty() || ec != std::errc{} || ptr != end || n < low || n > high) {
    error = std::string(name) + " " + quoted(value) + " : donner un nombre entier de " +
            std::to_string(low) + " à " + std::to_string(high) + ", par exemple " +
            std::string(name) + " = " + std::string(example) + ".";
    return false;
  }
  out = n;
  return true;
}

bool parse_playback(std::string_view value, Relecture& out, std::string& error) {
  if (value != "square" && value != "audio") {
    error = "playback " + quoted(value) +
            " inconnu : donner square (l'onde carrée rebâtie de la capture) ou audio (le son "
            "lui-même, ralenti), par exemple playback = audio.";
    return false;
  }
  // "square" maps to carree and "audio" to son; nothing else reaches this line.
  out = value == "audio" ? Relecture::son : Relecture::carree;
  return true;
}

bool parse_clock(std::string_view value, bool& utc, std::string& error) {
  if (value != "local" && value != "utc") {
    error = "clock " + quoted(value) +
            " inconnu : donner local (l'heure du PC) ou utc, par exemple clock = utc.";
    return false;
  }
  // Only "utc" sets UTC; "local" clears it.
  utc = value == "utc";
  return true;
}

bool parse_record(std::string_view value, RecordMode& out, std::string& error) {
  if (value == "freezes") {
    out = RecordMode::freezes;
  } else if (value == "periods") {
    out = RecordMode::periods;
  } else if (value == "off") {
    out = RecordMode::off;
  } else {
    error = "record " + quoted(value) +
            " inconnu : donner freezes (chaque gel '&'), periods (chaque période de réception "
            "aussi) ou off (rien), par exemple record = periods.";
    return false;
  }
  return true;
}

bool parse_recording_format(std::string_view value, RecordingFormat& out, std::string& error) {
  if (value == "flac") {
    out = RecordingFormat::flac;
  } else if (value == "wav") {
    out = RecordingFormat::wav;
  } else {
    error = "recording_format " + quoted(value) +
            " inconnu : donner flac ou wav, par exemple recording_format = wav.";
    return false;
  }
  return true;
}

bool parse_yes_no(std::string_view name, std::string_view value, bool& out, std::string& error) {
  for (std::string_view yes : {"oui", "yes", "true", "1"}) {
    // The assignment yields true, which is returned. The match is exact, so "Oui" or "YES" are
    // refused.
    if (value == yes) return out = true;
  }
  for (std::string_view no : {"non", "no", "false", "0"}) {
    if (value == no) {
      out = false;
      return true;
    }
  }
  error = std::string(name) + " " + quoted(value) + " : donner oui ou non, par exemple " +
          std::string(name) + " = oui.";
  return false;
}

}  // namespace vela::app
