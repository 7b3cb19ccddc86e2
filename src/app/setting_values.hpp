// The values of the station's own settings (identity, lines, tone, clock, playback): each read from
// its text, put in its normal form, or refused with a French sentence that gives a good example.
#pragma once

#include <string>
#include <string_view>

#include "app/recording_files.hpp"
#include "platform/common/keying_lines.hpp"
#include "station/reglages.hpp"

namespace vela::app {

// Each returns false with `error` set for a value it refuses; `out` is then unchanged.
// A callsign: letters and digits, with at most two "/" parts (F/DL1ABC/P); upper case.
bool parse_call(std::string_view value, std::string& out, std::string& error);
// The square suffix: two letters, or empty (the "/" goes with it); upper case.
bool parse_square(std::string_view value, std::string& out, std::string& error);
// The old-style locator: two letters, two digits, one letter (ZZ00A), or empty.
bool parse_qra(std::string_view value, std::string& out, std::string& error);
// A six-character Maidenhead locator (JN18DU): field A-R, square 0-9, subsquare A-X.
bool parse_locator(std::string_view value, std::string& out, std::string& error);
// "none", "dtr" or "rts"; `name` is the setting's name for the sentence.
bool parse_port_line(std::string_view name, std::string_view value, platform::PortLine& out,
                     std::string& error);
// A whole number from `low` to `high`; `example` is a good value for the sentence.
bool parse_integer(std::string_view name, std::string_view value, int low, int high,
                   std::string_view example, int& out, std::string& error);
// "local" or "utc".
bool parse_clock(std::string_view value, bool& utc, std::string& error);
// "freezes", "periods" or "off".
bool parse_record(std::string_view value, RecordMode& out, std::string& error);
// "flac" or "wav".
bool parse_recording_format(std::string_view value, RecordingFormat& out, std::string& error);
// "square" or "audio", what the slowed playback plays.
bool parse_playback(std::string_view value, Relecture& out, std::string& error);
// yes/no in the configuration file: oui, non, yes, no, true, false, 1, 0.
bool parse_yes_no(std::string_view name, std::string_view value, bool& out, std::string& error);

}  // namespace vela::app
