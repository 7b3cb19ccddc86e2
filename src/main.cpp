// The vela program: reads the arguments, checks the terminal, builds the devices, runs the
// station and restores the terminal, whatever ended the run.
#include <langinfo.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/console.hpp"
#include "platform/devices.hpp"
#include "platform/line_input.hpp"
#include "platform/linux/alsa_speaker.hpp"
#include "platform/linux/cp437.hpp"
#include "platform/linux/process_shell.hpp"
#include "platform/linux/signals.hpp"
#include "platform/linux/stop_request.hpp"
#include "platform/linux/terminal.hpp"
#include "platform/linux/terminal_keyboard.hpp"
#include "platform/sim/live_tone_line.hpp"
#include "platform/sim/sim_modem_control.hpp"
#include "platform/station_exit.hpp"
#include "station/main_loop.hpp"
#include "station/station.hpp"

namespace {

using vela::platform::Nanos;
namespace linux_dev = vela::platform::linux_dev;

constexpr char kVersion[] = "VELA 3.0";

constexpr char kUsage[] =
    "Usage : vela [--port PERIPHERIQUE] [--sim]\n"
    "Station HSCW de météor-scatter : manipulation sur la ligne DTR d'un port série.\n"
    "\n"
    "  --port PERIPHERIQUE  port série qui manipule l'émetteur (ou la variable VELA_PORT)\n"
    "  --sim                périphériques simulés, rien n'est manipulé (par défaut sans port)\n"
    "  --help               cette aide\n"
    "  --version            la version\n";

// Stand-in until the Linux clock lands: monotonic time from steady_clock, waits that sleep
// in short steps looking at the stop request and spin the last stretch for precision, time of
// day from the system clock.
class StandInClock : public vela::platform::Clock {
 public:
  Nanos now() override {
    return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now() - origin_);
  }
  void wait_until(Nanos deadline) override {
    constexpr Nanos kSpin = std::chrono::microseconds{300};
    for (;;) {
      linux_dev::throw_if_stop_requested();
      const Nanos left = deadline - now();
      if (left <= Nanos{0}) return;
      if (left <= kSpin) {
        std::this_thread::yield();
      } else {
        std::this_thread::sleep_for(std::min<Nanos>(left - kSpin, std::chrono::milliseconds{20}));
      }
    }
  }
  void sleep(uint16_t seconds) override { wait_until(now() + std::chrono::seconds{seconds}); }
  vela::platform::TimeOfDay gettime() override {
    int hundredths = 0;
    const std::tm tm = local(hundredths);
    return {static_cast<uint8_t>(tm.tm_min), static_cast<uint8_t>(tm.tm_hour),
            static_cast<uint8_t>(hundredths), static_cast<uint8_t>(tm.tm_sec)};
  }
  vela::platform::Date getdate() override {
    int hundredths = 0;
    const std::tm tm = local(hundredths);
    return {static_cast<int16_t>(tm.tm_year + 1900), static_cast<int8_t>(tm.tm_mday),
            static_cast<int8_t>(tm.tm_mon + 1)};
  }
  uint8_t read_rtc_seconds() override {
    // Back-to-back reads are chained on absolute deadlines, so that a late wakeup (a loaded
    // machine) is made up by the next reads instead of making the whole calibration slower.
    const Nanos start = now();
    const Nanos cost = vela::platform::kRtcReadCost;
    const bool chained = start - rtc_deadline_ < std::chrono::milliseconds{100};
    rtc_deadline_ = chained ? rtc_deadline_ + cost : start + cost;
    wait_until(rtc_deadline_);
    int hundredths = 0;
    return static_cast<uint8_t>(local(hundredths).tm_sec);
  }

 private:
  static std::tm local(int& hundredths) {
    const auto t = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    hundredths = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000 /
        10);
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    return tm;
  }
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
  Nanos rtc_deadline_{0};
};

struct Options {
  std::string port;
  bool help = false;
  bool version = false;
  std::string error;
};

Options parse(int argc, char** argv) {
  Options o;
  if (const char* env = std::getenv("VELA_PORT")) o.port = env;
  bool sim = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--sim") {
      sim = true;
    } else if (arg == "--port" && i + 1 < argc) {
      o.port = argv[++i];
    } else if (arg.starts_with("--port=")) {
      o.port = std::string(arg.substr(7));
    } else if (arg == "--port") {
      o.error = "--port demande le nom du port série, par exemple --port /dev/ttyUSB0.";
    } else {
      o.error = "argument inconnu « " + std::string(arg) + " » (voir vela --help).";
    }
  }
  if (sim) o.port.clear();
  return o;
}

// Sentences from the devices come as UTF-8 or, when meant for the screen too, as code page
// 437: anything that is not valid UTF-8 is taken as CP437.
std::string for_terminal(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x06 ? 2
                          : (lead >> 4) == 0x0E ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    if (length == 0 || i + length > text.size()) return linux_dev::cp437_to_utf8(text);
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return linux_dev::cp437_to_utf8(text);
      }
    }
    i += length;
  }
  return text;
}

// Text on the terminal is UTF-8 whatever the locale says about the rest.
void use_utf8_locale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::string_view(codeset) != "UTF-8") {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "en_US.UTF-8");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "vela : %s\n", options.error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", kVersion);
    return 0;
  }
  if (!options.port.empty()) {
    std::fprintf(stderr,
                 "vela : port série %s : la commande d'un port série n'est pas encore "
                 "disponible dans cette version ; lancer vela sans --port (simulation).\n",
                 options.port.c_str());
    return 2;
  }
  const std::string problem = linux_dev::Terminal::check(STDIN_FILENO, STDOUT_FILENO);
  if (!problem.empty()) {
    std::fprintf(stderr, "vela : %s\n", problem.c_str());
    return 2;
  }
  use_utf8_locale();
  linux_dev::install_station_signals();

  std::string message;
  std::string sound;
  int status = 0;
  try {
    StandInClock clock;
    vela::platform::Console console;
    linux_dev::Terminal terminal("VELA (simulé)");
    linux_dev::TerminalKeyboard keyboard([&] { terminal.paint(console); }, STDIN_FILENO);
    vela::platform::LineInput input(keyboard, console);
    vela::platform::sim::SimModemControl port(clock);
    // Without a port the receive line is the simulated station: bursts of a keyed tone.
    std::optional<vela::platform::sim::LiveToneLine> rx(std::in_place, clock);
    linux_dev::AlsaSpeaker speaker(clock);
    linux_dev::ProcessShell shell(terminal);
    vela::Station station(
        vela::platform::Devices{console, keyboard, input, port, *rx, speaker, clock, shell});
    status = vela::run_station(station, &message);
    // The line's thread stops before the station that its handler writes into goes away.
    rx.reset();
    sound = speaker.status();
  } catch (const std::exception& error) {
    message = error.what();
    status = vela::platform::kExitDeviceError;
  } catch (...) {
    message = "erreur interne inattendue : la station s'est arrêtée.";
    status = vela::platform::kExitDeviceError;
  }
  // The terminal is restored here (Terminal's destructor): the sentences go below the shell
  // prompt's last line.
  if (!message.empty()) std::fprintf(stderr, "vela : %s\n", for_terminal(message).c_str());
  if (!sound.empty()) std::fprintf(stderr, "vela : %s.\n", for_terminal(sound).c_str());
  std::fputs(
      "vela : la station a tourné sur des périphériques simulés (sans --port) : aucun émetteur "
      "n'a été manipulé.\n",
      stderr);
  return status;
}
