// The keying trace: each change of the register value appended with one non-blocking write(2),
// unbuffered, so that nothing waits in a buffer when a signal or a failure ends the process and
// a stalled reader never stalls the keying.
#include "platform/linux/keying_trace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vela::platform::linux_dev {

namespace {
// What a failed line is left at: DTR and RTS dropped, OUT2 kept.
constexpr uint8_t kLinesMask = 0x03;
}  // namespace

KeyingTrace::KeyingTrace(ModemControl& line, Clock& clock, const std::string& path)
    : line_(line), clock_(clock), path_(path) {
  // Opened blocking (a pipe waits for its reader), written non-blocking.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  if (fd_ < 0) {
    error_ = "trace de manipulation " + path + " : " + std::strerror(errno) +
             " ; vérifier le chemin donné à --trace-keying.";
  }
}

KeyingTrace::~KeyingTrace() {
  if (fd_ >= 0) ::close(fd_);
}

void KeyingTrace::write_mcr(uint8_t value) {
  try {
    line_.write_mcr(value);
  } catch (...) {
    record(static_cast<uint8_t>(value & ~kLinesMask));
    throw;
  }
  record(value);
}

void KeyingTrace::record(uint8_t value) {
  if (fd_ < 0 || last_.exchange(value) == value) return;
  char text[48];
  const int n = std::snprintf(text, sizeof text, "%lld %02x\n",
                              static_cast<long long>(clock_.now().count()), value);
  if (n <= 0) return;
  // A short or failed write loses a trace line, never the keying itself.
  const ssize_t written = ::write(fd_, text, static_cast<size_t>(n));
  if (written != n) {
    lost_.fetch_add(1);
    last_error_.store(written < 0 ? errno : 0);
  }
}

std::string KeyingTrace::status() const {
  const uint32_t lost = lost_.load();
  if (lost == 0) return {};
  const int err = last_error_.load();
  return "trace de manipulation " + path_ + " : " + std::to_string(lost) + " ligne(s) perdue(s) (" +
         (err == EAGAIN ? std::string("le lecteur ne suivait pas")
          : err != 0    ? std::string(std::strerror(err))
                        : std::string("écriture incomplète")) +
         ") ; la manipulation n'a pas attendu la trace";
}

}  // namespace vela::platform::linux_dev
