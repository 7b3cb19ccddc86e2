// The log of the pings read: $XDG_DATA_HOME/vela/pings.log, one line a ping, appended and
// flushed at once, so that a run that ends any way keeps every line written.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "receiver/ping_reading.hpp"

namespace vela::app {

// One line, tab-separated: UTC time, length (ms), pitch (Hz), SNR (dB), speed (letters a
// minute), text, recording ("-" for what is unknown).
std::string ping_log_line(const std::string& utc_iso, const SalveLue& ping,
                          const std::string& recording);

class PingLog {
 public:
  // Opens (creating its folder) for appending; null with a French sentence when it cannot.
  static std::unique_ptr<PingLog> open(const std::string& path, std::string& sentence);
  ~PingLog();
  PingLog(const PingLog&) = delete;
  PingLog& operator=(const PingLog&) = delete;

  // False when the line could not be written (the disk full, the file gone).
  bool write(const std::string& line);
  const std::string& path() const { return path_; }

 private:
  PingLog(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  std::FILE* file_;
  std::string path_;
};

}  // namespace vela::app
