// Opening the keying port: the operator's sentence for each kind of wrong device, the termios
// settings (raw, CLOCAL, HUPCL) on a pseudo-terminal, and a device without modem lines.
#include "platform/linux/serial_port.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/linux/kernel_serial_io.hpp"
#include "platform/linux/serial_modem_control.hpp"
#include "platform/station_exit.hpp"

namespace vela::platform::linux_dev {
namespace {

namespace fs = std::filesystem;

// A pseudo-terminal pair opened by the test: termios works on its slave side, the modem-line
// ioctls do not.
struct Pty {
  // A failing step leaves slave at -1, and every test using the pair asserts slave >= 0 before
  // going on.
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave_path = ptsname(master);
    slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  int master = -1;
  int slave = -1;
  std::string slave_path;
};

// mkdtemp turns the X's into a unique folder name; the folder and all it holds are removed when
// the object goes.
struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/vela_serial_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

TEST(OpenSerialPort, WrongDevicesGiveASentenceNamingThem) {
  TempDir dir;
  const std::string file = (dir.path / "notes.txt").string();
  std::ofstream(file) << "not a port\n";
  Pty pty;
  ASSERT_GE(pty.slave, 0);

  struct Case {
    std::string device;
    std::string expected;  // a part of the sentence that tells what is wrong
  };
  // One case per kind of wrong device: a missing path, a regular file, a directory, a character
  // device that is no terminal, and a terminal without modem lines.
  const std::vector<Case> cases = {
      {(dir.path / "ttyUSB9").string(), "n'existe pas"},
      {file, "n'est pas un port série"},
      {dir.path.string(), "répertoire"},
      {"/dev/null", "n'est pas un port série"},
      {pty.slave_path, "pas de lignes DTR et RTS"},
  };
  // No case yields a port, so the error sentence must name the device and the fault.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    SerialOpen opened = open_serial_port(c.device);
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_NE(opened.error.find(c.device), std::string::npos) << opened.error;
    EXPECT_NE(opened.error.find(c.expected), std::string::npos) << opened.error;
  }
  // The regular file was only looked at, never changed.
  std::ifstream in(file);
  // Reading the first line back shows that opening the regular file did not truncate or write it.
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "not a port");
}

// open_failure_sentence is called with a step and an errno directly, so permission, busy and
// missing-hardware failures are covered without such a device; each sentence names the port and a
// way out, such as the dialout group or the --port option.
TEST(OpenSerialPort, SentencesTellWhatToDoForFailuresThisMachineCannotProduce) {
  struct Case {
    OpenStep step;
    int err;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {OpenStep::kOpen, EACCES, "dialout"},       {OpenStep::kOpen, EPERM, "dialout"},
      {OpenStep::kOpen, EBUSY, "déjà utilisé"},   {OpenStep::kOpen, ENXIO, "aucun matériel"},
      {OpenStep::kModemLines, EIO, "rebranchez"}, {OpenStep::kOpen, ELOOP, "--port"},
  };
  for (const auto& c : cases) {
    const std::string s = open_failure_sentence("/dev/ttyUSB0", c.step, c.err);
    SCOPED_TRACE(s);
    EXPECT_NE(s.find("/dev/ttyUSB0"), std::string::npos);
    EXPECT_NE(s.find(c.expected), std::string::npos);
  }
}

TEST(ConfigurePort, SetsRawModeClocalAndHangUpOnClose) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  // Start from a cooked terminal without HUPCL or CLOCAL, with hardware flow control.
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.slave, &cooked), 0);
  // The cooked flags are set first so that the test proves configure_port clears them instead of
  // finding them already off.
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_iflag |= ICRNL | IXON;
  cooked.c_oflag |= OPOST;
  cooked.c_cflag &= ~(HUPCL | CLOCAL);
  cooked.c_cflag |= CRTSCTS;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &cooked), 0);

  // configure_port returns 0 on success and an errno value otherwise, as ENOTTY below shows.
  ASSERT_EQ(configure_port(pty.slave), 0);

  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  // Expected: HUPCL, CLOCAL and CREAD on, hardware flow control off, eight data bits, and no line
  // editing, echo, signals or output processing.
  EXPECT_TRUE(t.c_cflag & HUPCL);
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_TRUE(t.c_cflag & CREAD);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST(ConfigurePort, ReportsANonTerminal) {
  const int fd = open("/dev/null", O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(configure_port(fd), ENOTTY);
  close(fd);
}

// On a pty get_lines fails, so a modem-control write must end in StationExit with the device error
// status and a sentence naming the port and DTR and RTS.
TEST(KernelSerialIo, ModemWritesOnADeviceWithoutModemLinesStopWithASentence) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  KernelSerialIo io(pty.slave);
  int bits = 0;
  EXPECT_NE(io.get_lines(bits), 0);
  SerialModemControl control(io, pty.slave_path);
  try {
    control.write_mcr(0x09);
    FAIL() << "no StationExit";
  } catch (const StationExit& e) {
    EXPECT_EQ(e.status, kExitDeviceError);
    EXPECT_NE(e.message.find(pty.slave_path), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("DTR et RTS"), std::string::npos) << e.message;
  }
}

}  // namespace
}  // namespace vela::platform::linux_dev
