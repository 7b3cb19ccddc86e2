// Start-up of a real run, in order: locale, signals, the keying path (port, trace, lines, tone,
// priority, guard, watchdog), the receive line, the terminal check, the terminal and the other
// devices, then the station; after it, the notes about the devices and the simulated run.
#include "app/run.hpp"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_folder.hpp"
#include "app/ping_log.hpp"
#include "app/ping_reader.hpp"
#include "app/radio_devices.hpp"
#include "app/recorder.hpp"
#include "control/main_loop.hpp"
#include "morse/key_down_limit.hpp"
#include "platform/common/keying_lines.hpp"
#include "platform/common/keying_watchdog.hpp"
#include "platform/console.hpp"
#include "platform/cp437.hpp"
#include "platform/devices.hpp"
#include "platform/line_input.hpp"
#include "platform/linux/alsa_speaker.hpp"
#include "platform/linux/clock_sync.hpp"
#include "platform/linux/dsr_receive_line.hpp"
#include "platform/linux/keying_guard.hpp"
#include "platform/linux/keying_trace.hpp"
#include "platform/linux/linux_clock.hpp"
#include "platform/linux/process_shell.hpp"
#include "platform/linux/realtime.hpp"
#include "platform/linux/serial_port.hpp"
#include "platform/linux/signals.hpp"
#include "platform/linux/terminal.hpp"
#include "platform/linux/terminal_keyboard.hpp"
#include "platform/linux/tone_keyer.hpp"
#include "platform/sim/unwired_modem_control.hpp"
#include "platform/station_exit.hpp"
#include "station/station.hpp"

namespace vela::app {

namespace {

namespace linux_dev = platform::linux_dev;

// What the live echo allows, past the audio path's own lag, for the thread that delivers the
// changes to be scheduled late.
constexpr platform::Nanos kEchoSchedulingMargin = std::chrono::milliseconds{3};

constexpr const char* kClockDoubtful = "l'horloge du système est douteuse";
constexpr const char* kClockAdvice =
    " : les périodes peuvent être décalées ; activez chrony ou systemd-timesyncd "
    "(timedatectl set-ntp true)";

// Thrown by the assembly when a device (or the terminal) cannot be used: its sentence, status
// 2, and the terminal never taken.
struct DeviceRefused {
  std::string sentence;
};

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
    if (length == 0 || i + length > text.size()) return platform::cp437_to_utf8(text);
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return platform::cp437_to_utf8(text);
      }
    }
    i += length;
  }
  return text;
}

// The tone of --tx at the pitch and peak level set (dBFS: 0 is full scale).
platform::KeyedToneSettings tone_settings(const TxChoice& tx) {
  platform::KeyedToneSettings tone;
  tone.tone_hz = tx.tone_hz;
  tone.amplitude = static_cast<int16_t>(std::lround(32767.0 * std::pow(10.0, tx.level_db / 20.0)));
  return tone;
}

// Text on the terminal is UTF-8 whatever the locale says about the rest.
void use_utf8_locale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::string_view(codeset) != "UTF-8") {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "en_US.UTF-8");
  }
}

// Keying a real transmitter: real-time priority and locked memory when allowed. The watchdog's
// thread starts one step above the keying thread, so a keying thread stuck in a spin cannot
// starve the thread that would put the key up; threads started afterwards run at the keying
// priority.
void lower_to_keying_priority(std::optional<linux_dev::RealtimeStatus>& realtime,
                              std::vector<std::string>& notes) {
  if (!realtime) return;
  if (realtime->fifo) realtime->fifo = linux_dev::set_thread_priority(linux_dev::kRealtimePriority);
  if (realtime->fifo) realtime->priority = linux_dev::kRealtimePriority;
  if (!realtime->fifo || !realtime->memory_locked) {
    notes.push_back(linux_dev::realtime_sentence(*realtime));
  }
}

// The receive line from audio: the sound card, a sound file or, by default without a port, the
// simulated meteor-scatter station; null for the port's DSR.
std::unique_ptr<platform::AudioReceiveLine> open_audio_line(const Options& options, bool simulated,
                                                            platform::Clock& clock) {
  using RxKind = RxChoice::Kind;
  const RxKind kind = options.rx.kind != RxKind::kDefault ? options.rx.kind
                      : simulated                         ? RxKind::kSim
                                                          : RxKind::kSerial;
  if (kind == RxKind::kSerial) return nullptr;
  std::string sentence;
  RxChoice choice = options.rx;
  choice.kind = kind;
  auto line = open_audio_receive_line(choice, clock, sentence);
  if (!line) throw DeviceRefused{sentence};
  return line;
}

// The receive source as the recordings' metadata names it.
std::string source_name(const Options& options, bool audio) {
  if (!audio) return "serial";
  switch (options.rx.kind) {
    case RxChoice::Kind::kAlsa:
      return "alsa:" + options.rx.name;
    case RxChoice::Kind::kFile:
      return "wav:" + options.rx.name;
    default:
      return "sim";
  }
}

// The devices opened in order, the station run on them; the notes about the devices are added
// to `notes`. Throws DeviceRefused before the terminal is taken.
int run_on_devices(const Options& options, bool simulated, std::string& message,
                   std::vector<std::string>& notes) {
  linux_dev::LinuxClock clock(options.clock_utc);
  // The port first: when it cannot be opened the terminal is left untouched.
  std::unique_ptr<linux_dev::SerialPort> serial;
  std::optional<platform::sim::UnwiredModemControl> sim_port;
  if (simulated) {
    sim_port.emplace();
  } else {
    linux_dev::SerialOpen opened = linux_dev::open_serial_port(options.port);
    if (!opened.port) throw DeviceRefused{opened.error};
    serial = std::move(opened.port);
  }
  platform::ModemControl& line_port =
      simulated ? static_cast<platform::ModemControl&>(*sim_port) : serial->modem_control();
  // The trace (when asked for) records the port's lines as they are really set.
  std::optional<linux_dev::KeyingTrace> trace;
  platform::ModemControl* lines = &line_port;
  if (!options.trace_keying.empty()) {
    trace.emplace(line_port, clock, options.trace_keying);
    if (!trace->error().empty()) throw DeviceRefused{trace->error()};
    lines = &*trace;
  }
  // The station's key and PTT requests on the lines the operator wired.
  platform::KeyingLines wired(*lines, options.key, options.ptt);
  // With --tx, the keying also sounds a tone on the sound card; the key line goes on as before.
  std::unique_ptr<linux_dev::ToneKeyer> tone;
  if (options.tx.tone) {
    std::string sentence;
    tone = linux_dev::ToneKeyer::open(wired, clock, options.tx.device, sentence,
                                      tone_settings(options.tx));
    if (!tone) throw DeviceRefused{sentence};
  }
  // The keying line as the station sees it: the guard, a process of its own, drops the line
  // when the station cannot (stopped, frozen, killed in a mark); the watchdog in front bounds
  // every key-down by the current speed, on a thread of its own, even if the main thread stalls.
  platform::ModemControl* keying = tone ? static_cast<platform::ModemControl*>(tone.get()) : &wired;
  std::optional<linux_dev::RealtimeStatus> realtime;
  if (!simulated) realtime = linux_dev::acquire_realtime(linux_dev::kRealtimePriority + 1);
  const StationState* speed = nullptr;  // set once the station exists
  const auto limit = [&speed] {
    return speed ? duree_max_cle_baissee(speed->pt, speed->fact)
                 : duree_max_cle_baissee(UINT32_MAX, 1);
  };
  // Forked at the watchdog's priority. A simulated run without a trace has nothing to guard.
  std::unique_ptr<linux_dev::KeyingGuard> guard;
  if (serial || trace) {
    std::string refused;
    guard = linux_dev::KeyingGuard::start(
        *keying, limit, {serial ? serial->fd() : -1, trace ? trace->fd() : -1}, refused);
    if (!guard) throw DeviceRefused{refused + " : relancez le programme"};
    keying = guard.get();
  }
  platform::KeyingWatchdog watchdog(*keying, limit);
  lower_to_keying_priority(realtime, notes);
  // Opened before the terminal, like the port.
  std::unique_ptr<platform::AudioReceiveLine> audio_rx = open_audio_line(options, simulated, clock);
  // The recordings' folder too: one named by the operator that cannot be written is refused; the
  // default one only costs the recordings, said after the run.
  std::string recordings = options.recording.folder;
  const std::string folder = data_folder();
  if (recordings.empty() && !folder.empty()) recordings = folder + "/recordings";
  if (options.recording.mode != RecordMode::off && !recordings.empty()) {
    std::string refused;
    if (!prepare_recordings_folder(recordings, refused)) {
      if (!options.recording.folder.empty()) throw DeviceRefused{refused};
      notes.push_back(refused);
      recordings.clear();
    }
  }

  platform::Console console;
  // The periods follow the system clock: a doubtful one is shown on the title row and in the
  // window title, and repeated after the run.
  const linux_dev::ClockDiscipline discipline = linux_dev::read_clock_discipline();
  const std::string clock_warning = linux_dev::clock_warning(discipline);
  const std::string clock_words = platform::cp437_to_utf8(clock_warning);
  if (!clock_warning.empty())
    notes.push_back(std::string(kClockDoubtful) + " (" + clock_words + ")" + kClockAdvice);
  std::string title = simulated ? "VELA (simulé)" : "VELA";
  if (!clock_warning.empty()) title += " : " + clock_words;
  // The terminal is looked at last, after every device named on the command line: a wrong
  // device is reported as such whether or not the run has a terminal.
  if (std::string problem = linux_dev::Terminal::check(STDIN_FILENO, STDOUT_FILENO);
      !problem.empty()) {
    throw DeviceRefused{problem};
  }
  std::unique_ptr<linux_dev::Terminal> screen;
  try {
    screen = std::make_unique<linux_dev::Terminal>(console, title);
  } catch (const std::runtime_error& refused) {
    throw DeviceRefused{refused.what()};
  }
  linux_dev::Terminal& terminal = *screen;
  console.set_presenter([&terminal] { terminal.paint(); });
  linux_dev::TerminalKeyboard keyboard([&console] { console.present(); }, STDIN_FILENO);
  platform::LineInput input(keyboard, console);
  // The receive line: audio (above), or DSR of the port.
  std::unique_ptr<platform::ReceiveLine> rx;
  linux_dev::DsrReceiveLine* dsr = nullptr;
  // The sound behind the line, kept for the recordings and the playback; none for DSR.
  platform::ReceivedSound* sound = audio_rx ? &audio_rx->sound() : nullptr;
  const std::string source = source_name(options, audio_rx != nullptr);
  // The live echo renders far enough behind the clock for a change to have come through the
  // audio path by then: the simulated station hands its sound over in 20 ms blocks.
  linux_dev::SpeakerTiming speaker_timing;
  // DSR changes are stamped as they are delivered.
  const platform::Nanos rx_lag = audio_rx ? audio_rx->lag() : platform::Nanos{0};
  speaker_timing.render_delay =
      std::max(speaker_timing.render_delay, rx_lag + kEchoSchedulingMargin);
  if (audio_rx) {
    rx = std::move(audio_rx);
  } else {
    auto line = std::make_unique<linux_dev::DsrReceiveLine>(serial->io(), clock);
    dsr = line.get();
    rx = std::move(line);
  }
  linux_dev::AlsaSpeaker speaker(clock, options.speaker, speaker_timing);
  linux_dev::ProcessShell shell(terminal);
  Station station(
      platform::Devices{console, keyboard, input, watchdog, *rx, speaker, clock, shell, sound});
  station.reglages = options.station;
  station.reglages.horloge = clock_warning;
  speed = &station.st;
  // Pings read as they end, for the panel of the screen and the log.
  std::string log_sentence;
  std::unique_ptr<PingLog> log;
  if (!folder.empty()) log = PingLog::open(folder + "/pings.log", log_sentence);
  if (!log_sentence.empty()) notes.push_back(log_sentence);
  // What was received, saved at each freeze.
  std::optional<Recorder> recorder;
  if (options.recording.mode != RecordMode::off && !recordings.empty()) {
    recorder.emplace(station, clock, options.recording, recordings, source);
  }
  std::optional<PingReader> reader;
  reader.emplace(station, clock, std::move(log), rx_lag, recorder ? &*recorder : nullptr);
  const int status = run_station(station, &message);
  if (!reader->status().empty()) notes.push_back(reader->status());
  reader.reset();
  if (recorder) {
    recorder->stop();  // the last freeze saved
    if (!recorder->status().empty()) notes.push_back(recorder->status());
    if (recorder->saved() > 0) {
      notes.push_back(std::to_string(recorder->saved()) + " enregistrement(s) dans " + recordings);
    }
    recorder.reset();
  }
  if (dsr != nullptr && !dsr->status().empty()) notes.push_back(dsr->status());
  if (auto* audio = dynamic_cast<platform::AudioReceiveLine*>(rx.get())) {
    if (!audio->status().empty()) notes.push_back(audio->status());
  }
  if (tone && !tone->status().empty()) notes.push_back(tone->status());
  // The line's thread stops before the station that its handler writes into goes away.
  rx.reset();
  if (!speaker.status().empty()) notes.push_back(speaker.status());
  if (!watchdog.report().empty()) notes.push_back(watchdog.report());
  if (guard && !guard->report().empty()) notes.push_back(guard->report());
  if (trace && !trace->status().empty()) notes.push_back(trace->status());
  return status;
}

}  // namespace

int run(const Options& options) {
  use_utf8_locale();
  linux_dev::install_station_signals();

  const bool simulated = options.port.empty();
  std::string message;
  std::vector<std::string> notes;  // sentences about the devices, shown after the run
  int status = 0;
  try {
    status = run_on_devices(options, simulated, message, notes);
  } catch (const DeviceRefused& refused) {
    std::fprintf(stderr, "vela : %s\n", refused.sentence.c_str());
    return platform::kExitDeviceError;
  } catch (const std::exception& error) {
    message = error.what();
    status = platform::kExitDeviceError;
  } catch (...) {
    message = "erreur interne inattendue : la station s'est arrêtée.";
    status = platform::kExitDeviceError;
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

}  // namespace vela::app
