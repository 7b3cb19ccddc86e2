// Writes of the modem-control register onto DTR and RTS, touching only the lines that change,
// and the operator's sentence when the device stops answering.
#include "platform/linux/serial_modem_control.hpp"

#include <cerrno>

#include "platform/station_exit.hpp"

namespace vela::platform::linux_dev {

namespace {
constexpr int kOutputLines = kLineDtr | kLineRts;

int lines_for(uint8_t mcr) {
  return ((mcr & 0x01) ? kLineDtr : 0) | ((mcr & 0x02) ? kLineRts : 0);
}
}  // namespace

std::string line_failure_sentence(const std::string& device, int err) {
  std::string why;
  switch (err) {
    case EIO:
    case ENODEV:
    case ENXIO:
      why = "le port ne répond plus (adaptateur USB débranché ?)";
      break;
    case ENOTTY:
    case EINVAL:
      why = "ce périphérique n'a pas de lignes DTR et RTS commandables";
      break;
    default:
      why =
          "la commande des lignes DTR et RTS a échoué (erreur système " + std::to_string(err) + ")";
      break;
  }
  return "port série " + device + " : " + why +
         " ; vérifiez le câble et l'adaptateur, puis relancez le programme";
}

SerialModemControl::~SerialModemControl() {
  io_.clear_lines(kOutputLines);
}

void SerialModemControl::fail(int err, bool raising) {
  lines_.store(-1);
  // A failed raise may have left a line half set: try once to leave the key up.
  if (raising) io_.clear_lines(kOutputLines);
  throw StationExit{kExitDeviceError, line_failure_sentence(device_, err)};
}

void SerialModemControl::write_mcr(uint8_t value) {
  const int want = lines_for(value);
  // While another write is in progress (the watchdog cutting under a blocked key-down), the
  // levels are not known: every line is written.
  struct Writer {
    explicit Writer(std::atomic<int>& count) : count_(count), alone(count.fetch_add(1) == 0) {}
    ~Writer() { count_.fetch_sub(1); }
    std::atomic<int>& count_;
    const bool alone;
  } writer(writers_);
  const int known = writer.alone ? lines_.load() : -1;
  const int now = known < 0 ? (kOutputLines & ~want) : known;
  const int drop = now & ~want;
  const int raise = known < 0 ? want : want & ~now;
  // Dropping first: when both lines change, they are never both high in between.
  if (drop != 0) {
    if (const int err = io_.clear_lines(drop); err != 0) fail(err, false);
  }
  if (raise != 0) {
    if (const int err = io_.set_lines(raise); err != 0) fail(err, true);
  }
  lines_.store(want);
}

}  // namespace vela::platform::linux_dev
