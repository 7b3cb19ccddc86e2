// The vela program: reads the arguments, checks the terminal, builds the devices, runs the
// station and restores the terminal, whatever ended the run.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "morse/key_down_limit.hpp"
#include "platform/console.hpp"
#include "platform/devices.hpp"
#include "platform/keying_watchdog.hpp"
#include "platform/line_input.hpp"
#include "platform/linux/alsa_speaker.hpp"
#include "platform/linux/clock_sync.hpp"
#include "platform/linux/cp437.hpp"
#include "platform/linux/dsr_receive_line.hpp"
#include "platform/linux/keying_trace.hpp"
#include "platform/linux/linux_clock.hpp"
#include "platform/linux/process_shell.hpp"
#include "platform/linux/radio_devices.hpp"
#include "platform/linux/radio_options.hpp"
#include "platform/linux/realtime.hpp"
#include "platform/linux/serial_port.hpp"
#include "platform/linux/signals.hpp"
#include "platform/linux/sound_analysis.hpp"
#include "platform/linux/stop_request.hpp"
#include "platform/linux/terminal.hpp"
#include "platform/linux/terminal_keyboard.hpp"
#include "platform/linux/tone_keyer.hpp"
#include "platform/sim/unwired_modem_control.hpp"
#include "platform/station_exit.hpp"
#include "station/main_loop.hpp"
#include "station/station.hpp"

namespace {

constexpr const char* kClockNotSynchronised =
    "l'horloge du système n'est pas synchronisée : les périodes peuvent être décalées ; "
    "activez chrony ou systemd-timesyncd (timedatectl set-ntp true)";

namespace linux_dev = vela::platform::linux_dev;

constexpr char kVersion[] = "VELA 3.0";

constexpr char kUsage[] =
    "Usage : vela [--port PERIPHERIQUE] [--sim] [--rx SOURCE] [--tx audio]\n"
    "       vela --analyse FICHIER\n"
    "Station HSCW de météor-scatter : manipulation sur la ligne DTR d'un port série.\n"
    "\n"
    "  --port PERIPHERIQUE  port série qui manipule l'émetteur (ou la variable VELA_PORT)\n"
    "  --sim                périphériques simulés, rien n'est manipulé (par défaut sans port)\n"
    "  --trace-keying FICHIER  chaque changement de la ligne de manipulation noté dans FICHIER\n"
    "%s"
    "  --help               cette aide\n"
    "  --version            la version\n";

struct Options {
  std::string port;
  std::string trace_keying;
  linux_dev::RxChoice rx;
  linux_dev::TxChoice tx;
  std::string analyse;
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
    } else if (arg == "--trace-keying" && i + 1 < argc) {
      o.trace_keying = argv[++i];
    } else if (arg == "--trace-keying") {
      o.error = "--trace-keying demande le nom du fichier de trace.";
    } else if (arg == "--port") {
      o.error = "--port demande le nom du port série, par exemple --port /dev/ttyUSB0.";
    } else if (arg == "--rx" || arg == "--tx" || arg == "--analyse" || arg.starts_with("--rx=") ||
               arg.starts_with("--tx=") || arg.starts_with("--analyse=")) {
      // The radio interface: --rx SOURCE, --tx audio, --analyse FICHIER (or NAME=VALUE).
      const size_t eq = arg.find('=');
      const std::string_view name = arg.substr(0, eq);
      std::string_view value;
      if (eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      }
      if (name == "--rx") {
        linux_dev::parse_rx(value, o.rx, o.error);
      } else if (name == "--tx") {
        linux_dev::parse_tx(value, o.tx, o.error);
      } else if (value.empty()) {
        o.error = "--analyse demande un fichier son, par exemple --analyse ping.wav.";
      } else {
        o.analyse = std::string(value);
      }
    } else {
      o.error = "argument inconnu « " + std::string(arg) + " » (voir vela --help).";
    }
  }
  if (sim) o.port.clear();
  if (o.error.empty() && o.rx.kind == linux_dev::RxChoice::Kind::kSerial && o.port.empty()) {
    o.error = "--rx serial demande le port série (--port PERIPHERIQUE).";
  }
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
    std::printf(kUsage, linux_dev::kRadioUsage);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", kVersion);
    return 0;
  }
  if (!options.analyse.empty()) {
    std::string sentence;
    const auto analysis = linux_dev::analyse_sound_file(options.analyse, sentence);
    if (!analysis) {
      std::fprintf(stderr, "vela : %s\n", sentence.c_str());
      return vela::platform::kExitDeviceError;
    }
    std::fputs(linux_dev::format_analysis(*analysis).c_str(), stdout);
    return 0;
  }
  const std::string problem = linux_dev::Terminal::check(STDIN_FILENO, STDOUT_FILENO);
  if (!problem.empty()) {
    std::fprintf(stderr, "vela : %s\n", problem.c_str());
    return 2;
  }
  use_utf8_locale();
  linux_dev::install_station_signals();

  const bool simulated = options.port.empty();
  std::string message;
  std::vector<std::string> notes;  // sentences about the devices, shown after the run
  int status = 0;
  try {
    linux_dev::LinuxClock clock;
    // The port first: when it cannot be opened the terminal is left untouched.
    std::unique_ptr<linux_dev::SerialPort> serial;
    if (!simulated) {
      linux_dev::SerialOpen opened = linux_dev::open_serial_port(options.port);
      if (!opened.port) {
        std::fprintf(stderr, "vela : %s\n", opened.error.c_str());
        return vela::platform::kExitDeviceError;
      }
      serial = std::move(opened.port);
    }
    std::optional<vela::platform::sim::UnwiredModemControl> sim_port;
    if (simulated) sim_port.emplace();
    vela::platform::ModemControl& line_port =
        simulated ? static_cast<vela::platform::ModemControl&>(*sim_port) : serial->modem_control();
    // With --tx, the keying also sounds a tone on the sound card; DTR goes on as before.
    std::unique_ptr<linux_dev::ToneKeyer> tone;
    if (options.tx.tone) {
      std::string sentence;
      tone = linux_dev::ToneKeyer::open(line_port, clock, options.tx.device, sentence);
      if (!tone) {
        std::fprintf(stderr, "vela : %s\n", sentence.c_str());
        return vela::platform::kExitDeviceError;
      }
    }
    vela::platform::ModemControl& port =
        tone ? static_cast<vela::platform::ModemControl&>(*tone) : line_port;
    // The keying line as the station sees it: the trace (when asked for) records what reaches
    // the port, and the watchdog in front bounds every key-down by the current speed, on a
    // thread of its own, even if the main thread stalls.
    std::optional<linux_dev::KeyingTrace> trace;
    vela::platform::ModemControl* keying = &port;
    if (!options.trace_keying.empty()) {
      trace.emplace(port, clock, options.trace_keying);
      if (!trace->error().empty()) throw std::runtime_error(trace->error());
      keying = &*trace;
    }
    // Keying a real transmitter: real-time priority and locked memory when allowed. The
    // watchdog's thread starts one step above the keying thread, so a keying thread stuck in a
    // spin cannot starve the thread that would put the key up; threads started afterwards run at
    // the keying priority.
    std::optional<linux_dev::RealtimeStatus> realtime;
    if (!simulated) realtime = linux_dev::acquire_realtime(linux_dev::kRealtimePriority + 1);
    const vela::StationState* speed = nullptr;  // set once the station exists
    vela::platform::KeyingWatchdog watchdog(*keying, [&speed] {
      return speed ? vela::duree_max_cle_baissee(speed->pt, speed->fact)
                   : vela::duree_max_cle_baissee(UINT32_MAX, 1);
    });
    if (realtime) {
      if (realtime->fifo)
        realtime->fifo = linux_dev::set_thread_priority(linux_dev::kRealtimePriority);
      if (realtime->fifo) realtime->priority = linux_dev::kRealtimePriority;
      if (!realtime->fifo || !realtime->memory_locked) {
        notes.push_back(linux_dev::realtime_sentence(*realtime));
      }
    }
    // The receive line from audio: the sound card, a sound file or, by default without a port,
    // the simulated meteor-scatter station. Opened before the terminal, like the port.
    using RxKind = linux_dev::RxChoice::Kind;
    const RxKind rx_kind = options.rx.kind != RxKind::kDefault ? options.rx.kind
                           : simulated                         ? RxKind::kSim
                                                               : RxKind::kSerial;
    std::unique_ptr<vela::platform::AudioReceiveLine> audio_rx;
    if (rx_kind != RxKind::kSerial) {
      std::string sentence;
      linux_dev::RxChoice choice = options.rx;
      choice.kind = rx_kind;
      audio_rx = linux_dev::open_audio_receive_line(choice, clock, sentence);
      if (!audio_rx) {
        std::fprintf(stderr, "vela : %s\n", sentence.c_str());
        return vela::platform::kExitDeviceError;
      }
    }

    vela::platform::Console console;
    // The periods follow the system clock: an unsynchronised one is shown in the title (the
    // station's own screen has no place for it) and repeated after the run.
    const bool clock_ok = linux_dev::system_clock_synchronised();
    if (!clock_ok) notes.push_back(kClockNotSynchronised);
    std::string title = simulated ? "VELA (simulé)" : "VELA";
    if (!clock_ok) title += " : horloge non synchronisée";
    linux_dev::Terminal terminal(title);
    linux_dev::TerminalKeyboard keyboard([&] { terminal.paint(console); }, STDIN_FILENO);
    vela::platform::LineInput input(keyboard, console);
    // The receive line: audio (above), or DSR of the port.
    std::unique_ptr<vela::platform::ReceiveLine> rx;
    linux_dev::DsrReceiveLine* dsr = nullptr;
    if (audio_rx) {
      rx = std::move(audio_rx);
    } else {
      auto line = std::make_unique<linux_dev::DsrReceiveLine>(serial->io(), clock);
      dsr = line.get();
      rx = std::move(line);
    }
    linux_dev::AlsaSpeaker speaker(clock);
    linux_dev::ProcessShell shell(terminal);
    vela::Station station(
        vela::platform::Devices{console, keyboard, input, watchdog, *rx, speaker, clock, shell});
    speed = &station.st;
    status = vela::run_station(station, &message);
    if (dsr != nullptr && !dsr->status().empty()) notes.push_back(dsr->status());
    if (auto* audio = dynamic_cast<vela::platform::AudioReceiveLine*>(rx.get())) {
      if (!audio->status().empty()) notes.push_back(audio->status());
    }
    if (tone && !tone->status().empty()) notes.push_back(tone->status());
    // The line's thread stops before the station that its handler writes into goes away.
    rx.reset();
    if (!speaker.status().empty()) notes.push_back(speaker.status());
    if (!watchdog.report().empty()) notes.push_back(watchdog.report());
  } catch (const std::exception& error) {
    message = error.what();
    status = vela::platform::kExitDeviceError;
  } catch (...) {
    message = "erreur interne inattendue : la station s'est arrêtée.";
    status = vela::platform::kExitDeviceError;
  }
  // The terminal is restored here (Terminal's destructor) and the key is up (the serial
  // port's): the sentences go below the shell prompt's last line.
  if (!message.empty()) std::fprintf(stderr, "vela : %s\n", for_terminal(message).c_str());
  for (const std::string& note : notes) {
    std::fprintf(stderr, "vela : %s.\n", for_terminal(note).c_str());
  }
  if (simulated) {
    std::fputs(
        "vela : la station a tourné sur des périphériques simulés (sans --port) : aucun "
        "émetteur n'a été manipulé.\n",
        stderr);
  }
  return status;
}
