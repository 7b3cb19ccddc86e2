// Opening the keying port: checks, raw termios with HUPCL, DTR and RTS dropped right after the
// open, exclusive use, and one sentence for the operator when any step fails.
#include "platform/linux/serial_port.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace vela::platform::linux_dev {

namespace {

constexpr int kOutputLines = kLineDtr | kLineRts;

Nanos monotonic_now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::chrono::seconds{ts.tv_sec} + Nanos{ts.tv_nsec};
}

int drop_lines(int fd) {
  int bits = kOutputLines;
  while (ioctl(fd, TIOCMBIC, &bits) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

SerialOpen failure(int fd, const std::string& device, OpenStep step, int err) {
  if (fd >= 0) close(fd);
  return SerialOpen{nullptr, open_failure_sentence(device, step, err)};
}

}  // namespace

std::string open_failure_sentence(const std::string& device, OpenStep step, int err) {
  const std::string port = "port série " + device + " : ";
  if (step == OpenStep::kTerminal || (step == OpenStep::kOpen && err == ENOTTY)) {
    return port +
           "ce n'est pas un port série ; donnez à --port un périphérique série comme "
           "/dev/ttyUSB0 ou /dev/ttyS0";
  }
  if (step == OpenStep::kModemLines) {
    if (err == ENOTTY || err == EINVAL) {
      return port +
             "ce périphérique n'a pas de lignes DTR et RTS commandables (pseudo-terminal ?) ; "
             "donnez à --port le port série qui commande l'émetteur";
    }
    return port + "les lignes DTR et RTS ne répondent pas ; débranchez et rebranchez " +
           "l'adaptateur, puis relancez le programme";
  }
  switch (err) {
    case ENOENT:
      return port +
             "ce périphérique n'existe pas ; vérifiez le nom donné à --port et que "
             "l'adaptateur est branché (ls /dev/ttyUSB* /dev/ttyS*)";
    case EACCES:
    case EPERM:
      return port +
             "accès refusé ; ajoutez l'utilisateur au groupe dialout (sudo usermod -aG "
             "dialout $USER), puis ouvrez une nouvelle session";
    case EBUSY:
      return port + "déjà utilisé par un autre programme ; fermez-le, puis relancez";
    case EISDIR:
      return port + "c'est un répertoire ; donnez à --port un périphérique comme /dev/ttyUSB0";
    case ENXIO:
    case ENODEV:
    case EIO:
      return port +
             "aucun matériel ne répond derrière ce périphérique ; vérifiez l'adaptateur ou "
             "le numéro du port";
    default:
      return port + "ouverture impossible (erreur système " + std::to_string(err) +
             ") ; vérifiez le périphérique donné à --port";
  }
}

int configure_port(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return errno;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD | HUPCL;
  tio.c_cflag &= ~CRTSCTS;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return errno;
  return 0;
}

SerialOpen open_serial_port(const std::string& device) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure(-1, device, OpenStep::kOpen, errno);
  const Nanos opened = monotonic_now();

  // Only a terminal's character device gets the modem ioctls: on another device the same
  // request numbers could mean something else.
  struct stat info {};
  if (fstat(fd, &info) != 0) return failure(fd, device, OpenStep::kOpen, errno);
  if (S_ISDIR(info.st_mode)) return failure(fd, device, OpenStep::kOpen, EISDIR);
  if (!S_ISCHR(info.st_mode)) return failure(fd, device, OpenStep::kTerminal, ENOTTY);
  termios probe{};
  if (tcgetattr(fd, &probe) != 0) return failure(fd, device, OpenStep::kTerminal, errno);

  // The open raised DTR and RTS: the transmitter is keyed until they drop.
  const int first_drop = drop_lines(fd);
  const Nanos raised_window = monotonic_now() - opened;
  if (first_drop != 0) {
    SerialOpen failed = failure(fd, device, OpenStep::kModemLines, first_drop);
    failed.raised_window = raised_window;
    return failed;
  }

  if (const int err = configure_port(fd); err != 0) {
    drop_lines(fd);
    return failure(fd, device, OpenStep::kTerminal, err);
  }
  // A port left at speed 0 gets its lines raised again when the new settings give it a speed.
  if (const int err = drop_lines(fd); err != 0) {
    return failure(fd, device, OpenStep::kModemLines, err);
  }
  // Another program opening the port now gets EBUSY (root excepted).
  ioctl(fd, TIOCEXCL);
  return SerialOpen{std::make_unique<SerialPort>(fd, device, raised_window), {}, raised_window};
}

SerialPort::SerialPort(int fd, std::string device, Nanos raised_window)
    : fd_(fd),
      device_(std::move(device)),
      raised_window_(raised_window),
      io_(fd),
      control_(io_, device_) {}

SerialPort::Descriptor::~Descriptor() {
  close(fd);
}

}  // namespace vela::platform::linux_dev
