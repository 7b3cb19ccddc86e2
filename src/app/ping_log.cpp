// Appending to the pings log.
#include "app/ping_log.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace vela::app {

namespace {

// A value that is not finite, or is zero or below, prints as "-"; otherwise `format` applies, so
// 1234.6 with "%.0f" gives "1235".
std::string number(double value, const char* format) {
  if (!std::isfinite(value) || value <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string ping_log_line(const std::string& utc_iso, const SalveLue& ping,
                          const std::string& recording) {
  const DecodedBurst& b = ping.lecture;
  std::string snr = "-";  // a SNR may be negative or zero
  if (std::isfinite(b.snr_db)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", b.snr_db);
    snr = text;
  }
  // The length is turned from seconds to ms, so 0.0834 s gives "83"; an empty recording name gives
  // "-".
  return utc_iso + '\t' + number(ping.duree_s * 1000.0, "%.0f") + '\t' + number(b.tone_hz, "%.0f") +
         '\t' + snr + '\t' + number(b.lpm, "%.0f") + '\t' + b.text + '\t' +
         (recording.empty() ? "-" : recording) + '\n';
}

std::unique_ptr<PingLog> PingLog::open(const std::string& path, std::string& sentence) {
  std::error_code error;
  // The error is not checked: a folder that cannot be made shows up as the failing fopen below,
  // with its errno.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    sentence = "journal des pings " + path + " impossible à ouvrir (" + std::strerror(errno) +
               ") : les pings lus ne sont pas notés";
    return nullptr;
  }
  return std::unique_ptr<PingLog>(new PingLog(file, path));
}

PingLog::~PingLog() {
  // file_ is never null here, since open builds a PingLog only from a file that opened.
  std::fclose(file_);
}

bool PingLog::write(const std::string& line) {
  // Each line is flushed at once, and a failing flush also makes the result false.
  return std::fputs(line.c_str(), file_) >= 0 && std::fflush(file_) == 0;
}

}  // namespace vela::app
