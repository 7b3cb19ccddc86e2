// The keying trace: each change of the register value appended with one write(2), unbuffered,
// so that nothing waits in a buffer when a signal or a failure ends the process.
#include "platform/linux/keying_trace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vela::platform::linux_dev {

KeyingTrace::KeyingTrace(ModemControl& line, Clock& clock, const std::string& path)
    : line_(line), clock_(clock) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error_ = "trace de manipulation " + path + " : " + std::strerror(errno) +
             " ; vérifier le chemin donné à --trace-keying.";
  }
}

KeyingTrace::~KeyingTrace() {
  if (fd_ >= 0) ::close(fd_);
}

void KeyingTrace::write_mcr(uint8_t value) {
  line_.write_mcr(value);
  if (last_ == value || fd_ < 0) return;
  last_ = value;
  char record[48];
  const int n = std::snprintf(record, sizeof record, "%lld %02x\n",
                              static_cast<long long>(clock_.now().count()), value);
  if (n <= 0) return;
  // A short or failed write loses a trace line, never the keying itself.
  const ssize_t written = ::write(fd_, record, static_cast<size_t>(n));
  static_cast<void>(written);
}

}  // namespace vela::platform::linux_dev
