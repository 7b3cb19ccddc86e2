// The settings from the configuration file and the command line, both through one table of long
// options (getopt_long), the --rx and --tx values, and the usage text.
#include "app/options.hpp"

#include <getopt.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "app/configuration.hpp"
#include "app/setting_values.hpp"

namespace vela::app {

namespace {

// The text usage() returns as is; nothing in this file derives it from kLongOptions, so an option
// added to the table needs its line here too.
constexpr char kUsage[] =
    "Usage : vela [OPTION]...\n"
    "       vela --analyse FICHIER\n"
    "Station HSCW de météor-scatter : manipulation sur la ligne DTR d'un port série.\n"
    "\n"
    "  --port PERIPHERIQUE  port série qui manipule l'émetteur (ou la variable VELA_PORT)\n"
    "  --sim                périphériques simulés, rien n'est manipulé (par défaut sans port)\n"
    "  --trace-keying FICHIER  chaque changement de la ligne de manipulation noté dans FICHIER\n"
    "  --rx SOURCE          réception : serial (DSR du port, par défaut avec --port), audio ou\n"
    "                       alsa:PERIPHERIQUE (carte son), wav:FICHIER[:left|right|mix] (fichier\n"
    "                       son joué en temps réel, voie gauche, droite ou mélange), sim (station\n"
    "                       simulée, par défaut sans --port)\n"
    "  --tx audio           la manipulation fait aussi sonner une tonalité sur la carte son\n"
    "                       (ou --tx alsa:PERIPHERIQUE) ; la ligne de manipulation reste\n"
    "  --analyse FICHIER[:left|right|mix]\n"
    "                       analyse un fichier son : changements, tonalité, et pour chaque\n"
    "                       salve début, durée, tonalité, S/B, vitesse et texte lu\n"
    "  --format text|tsv    sortie de --analyse : texte, ou une ligne par salve\n"
    "                       (start_s length_ms tone_hz snr_db lpm text, tabulations)\n"
    "  --plot IMAGE.png     avec --analyse : l'image de chaque salve (spectre, enveloppe,\n"
    "                       signes et caractères lus), IMAGE-2.png... pour les suivantes\n"
    "  --list               les ports série et les cartes son de cette machine\n"
    "  --config FICHIER     fichier de réglages (par défaut ~/.config/vela/vela.conf)\n"
    "\n"
    "Réglages, dans le fichier (clé = valeur) ou en option (--clé VALEUR) :\n"
    "  call, square, qra, locator   indicatif, suffixe des appels D et X, locators\n"
    "  message_t, _a, _e, _d, _x, _b, _m  messages, avec {call} {square} {qra} {locator}\n"
    "  key dtr|rts|none     ligne de manipulation (dtr)\n"
    "  ptt none|rts|dtr     ligne du PTT (none), ptt_lead_ms (50) et ptt_tail_ms (20)\n"
    "  tone_hz, tone_level_db  tonalité de --tx (1000 Hz, -9 dBFS)\n"
    "  speaker PERIPHERIQUE carte son de l'écho et de la relecture (default)\n"
    "  clock local|utc      heure de l'écran et des périodes (local)\n"
    "  record freezes|periods|off  enregistre le son et la capture de chaque gel '&'\n"
    "                       (freezes), de chaque période de réception aussi (periods), ou rien\n"
    "  recordings_dir DOSSIER  dossier des enregistrements\n"
    "                       (par défaut ~/.local/share/vela/recordings)\n"
    "  recordings_max_mb N  taille totale des enregistrements, les plus anciens effacés\n"
    "                       d'abord (1000)\n"
    "  recording_format flac|wav  format du son enregistré (flac)\n"
    "  playback square|audio  ce que joue '&' : l'onde carrée rebâtie de la capture\n"
    "                       (square), ou le son capté lui-même ralenti dee fois à sa\n"
    "                       hauteur, bruit compris (audio, pour --rx audio, wav ou sim)\n"
    "  -h, --help           cette aide\n"
    "  -V, --version        la version\n"
    "\n"
    "Les options longues s'abrègent tant qu'elles restent sans ambiguïté ; --OPTION=VALEUR\n"
    "vaut --OPTION VALEUR, et -- termine les options.\n"
    "\n"
    "Variables d'environnement :\n"
    "  VELA_PORT            port série par défaut (comme --port)\n"
    "  VELA_DIR             premier dossier où chercher VELA.HLP et VELA.DTB (puis ~/.vela,\n"
    "                       puis share/vela de l'installation)\n"
    "  PAGER                programme de la touche W (more par défaut)\n"
    "  TERM                 un terminal UTF-8 d'au moins 80 x 25\n"
    "\n"
    "Codes de sortie :\n"
    "  0  touche Q     2  option, terminal ou périphérique incorrect, ou panne\n"
    "  3  terminal fermé     128+N  arrêt par le signal N (SIGTERM 143, SIGHUP 129)\n"
    "\n"
    "Voir aussi vela(1).\n";

// Codes from 256 up cannot meet a short option's character ('h', 'V') or the '?' and ':' that
// getopt_long returns for faults. kMessage stays last so that kMessage + i, for the seven message
// options, lies beyond every other code.
enum LongOnly : int {
  kSim = 256,
  kPort,
  kTraceKeying,
  kRx,
  kTx,
  kAnalyse,
  kConfig,
  kList,
  kCall,
  kSquare,
  kQra,
  kLocator,
  kPtt,
  kPttLead,
  kPttTail,
  kKey,
  kToneHz,
  kToneLevel,
  kSpeaker,
  kClock,
  kPlayback,
  kFormat,
  kPlot,
  kRecord,
  kRecordingsDir,
  kRecordingsMaxMb,
  kRecordingFormat,
  kMessage,  // kMessage + i: the template of the built-in message kTouchesModeles[i]
};

// One table serves both sources: getopt_long reads the command line with it, and find_option looks
// up the file's keys in it. Each val is unique, which option_name relies on to turn a code back
// into its name; the all-null entry ends every scan.
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"sim", no_argument, nullptr, kSim},
    {"port", required_argument, nullptr, kPort},
    {"trace-keying", required_argument, nullptr, kTraceKeying},
    {"rx", required_argument, nullptr, kRx},
    {"tx", required_argument, nullptr, kTx},
    {"analyse", required_argument, nullptr, kAnalyse},
    {"config", required_argument, nullptr, kConfig},
    {"list", no_argument, nullptr, kList},
    {"call", required_argument, nullptr, kCall},
    {"square", required_argument, nullptr, kSquare},
    {"qra", required_argument, nullptr, kQra},
    {"locator", required_argument, nullptr, kLocator},
    {"ptt", required_argument, nullptr, kPtt},
    {"ptt_lead_ms", required_argument, nullptr, kPttLead},
    {"ptt_tail_ms", required_argument, nullptr, kPttTail},
    {"key", required_argument, nullptr, kKey},
    {"tone_hz", required_argument, nullptr, kToneHz},
    {"tone_level_db", required_argument, nullptr, kToneLevel},
    {"speaker", required_argument, nullptr, kSpeaker},
    {"clock", required_argument, nullptr, kClock},
    {"playback", required_argument, nullptr, kPlayback},
    {"format", required_argument, nullptr, kFormat},
    {"plot", required_argument, nullptr, kPlot},
    {"record", required_argument, nullptr, kRecord},
    {"recordings_dir", required_argument, nullptr, kRecordingsDir},
    {"recordings_max_mb", required_argument, nullptr, kRecordingsMaxMb},
    {"recording_format", required_argument, nullptr, kRecordingFormat},
    {"message_t", required_argument, nullptr, kMessage + 0},
    {"message_a", required_argument, nullptr, kMessage + 1},
    {"message_e", required_argument, nullptr, kMessage + 2},
    {"message_d", required_argument, nullptr, kMessage + 3},
    {"message_x", required_argument, nullptr, kMessage + 4},
    {"message_b", required_argument, nullptr, kMessage + 5},
    {"message_m", required_argument, nullptr, kMessage + 6},
    {nullptr, 0, nullptr, 0},
};

// Settings that only make sense for one run, never in the file.
bool command_line_only(int code) {
  // apply_setting refuses these codes, so the file cannot name another configuration file, start
  // an analysis or print help.
  return code == 'h' || code == 'V' || code == kAnalyse || code == kConfig || code == kList ||
         code == kFormat || code == kPlot;
}

// The PTT lead and tail default to what a relay-switched transceiver needs.
constexpr int kDefaultPttLeadMs = 50;
// parse_options sets both before reading the file, so the file and the command line can override
// them.
constexpr int kDefaultPttTailMs = 20;

// The sentence for an option given without its value.
std::string missing_value(int option) {
  // Called with getopt's optopt after a ':' return, which holds the val of the option missing its
  // value, and directly for an empty --analyse or --plot. Options without their own sentence get
  // the general one.
  switch (option) {
    case kPort:
      return "--port demande le nom du port série, par exemple --port /dev/ttyUSB0.";
    case kTraceKeying:
      return "--trace-keying demande le nom du fichier de trace.";
    case kRx:
      return "--rx demande une source, par exemple --rx audio.";
    case kTx:
      return "--tx demande audio ou alsa:PERIPHERIQUE.";
    case kAnalyse:
      return "--analyse demande un fichier son, par exemple --analyse ping.wav.";
    case kFormat:
      return "--format demande text ou tsv.";
    case kPlot:
      return "--plot demande le nom de l'image, par exemple --plot ping.png.";
    default:
      return "une option demande une valeur (voir vela --help).";
  }
}

// Accepts "audio", meaning the ALSA device "default", or "alsa:" with a name after it:
// "alsa:hw:1,0" gives "hw:1,0", while a bare "alsa:" is refused and `device` left untouched.
bool alsa_name(std::string_view value, std::string& device) {
  if (value == "audio") {
    device = "default";
    return true;
  }
  if (value.starts_with("alsa:") && value.size() > 5) {
    device = std::string(value.substr(5));
    return true;
  }
  return false;
}

// A sound file's name with an optional ":left", ":right" or ":mix" after it.
void file_and_channel(std::string_view value, std::string& file,
                      platform::linux_dev::ChannelUse& channel) {
  // The last colon is used, so only a channel word after it is split off: "ping.wav:left" gives
  // ping.wav and the left channel, and "a:b.wav" stays whole because b.wav is not a channel word.
  // A colon at the very start is never a separator.
  const size_t colon = value.rfind(':');
  if (colon != std::string_view::npos && colon > 0 &&
      platform::linux_dev::parse_channel_use(value.substr(colon + 1), channel)) {
    value = value.substr(0, colon);
  }
  file = std::string(value);
}

// One setting by its option code; `value` is the option's argument ("" for a flag).
void apply_option(Options& o, int code, const std::string& value, bool& sim) {
  // The parse helpers write their fault into o.error; callers check it after each call.
  std::string& error = o.error;
  int n = 0;
  switch (code) {
    case 'h':
      o.help = true;
      break;
    case 'V':
      o.version = true;
      break;
    // --sim only raises the flag: the caller clears the port once every option is applied, so
    // --sim beats --port and VELA_PORT whatever their order.
    case kSim:
      sim = true;
      break;
    case kList:
      o.list = true;
      break;
    case kPort:
      o.port = value;
      break;
    case kTraceKeying:
      o.trace_keying = value;
      break;
    case kRx:
      parse_rx(value, o.rx, error);
      break;
    case kTx:
      parse_tx(value, o.tx, error);
      break;
    case kAnalyse:
      // kAnalyse is refused in the file, so an empty value here comes from the command line, as
      // --analyse= or an empty argument.
      if (value.empty()) {
        error = missing_value(kAnalyse);
      } else {
        file_and_channel(value, o.analyse, o.analyse_channel);
      }
      break;
    case kFormat:
      if (value == "tsv") {
        o.format = AnalysisFormat::kTsv;
      } else if (value == "text") {
        o.format = AnalysisFormat::kText;
      } else {
        error = "--format « " + value + " » inconnu : donner text ou tsv.";
      }
      break;
    case kPlot:
      if (value.empty()) {
        error = missing_value(kPlot);
      } else {
        o.plot = value;
      }
      break;
    case kConfig:
      o.config = value;
      break;
    case kCall:
      parse_call(value, o.station.identite.call, error);
      break;
    case kSquare:
      parse_square(value, o.station.identite.square, error);
      break;
    case kQra:
      parse_qra(value, o.station.identite.qra, error);
      break;
    case kLocator:
      parse_locator(value, o.station.identite.locator, error);
      break;
    case kPtt:
      parse_port_line("ptt", value, o.ptt, error);
      break;
    case kKey:
      parse_port_line("key", value, o.key, error);
      break;
    case kPttLead:
      // n is stored only when it parses within 0 to 1000, so a bad value leaves the previous delay
      // in place.
      if (parse_integer("ptt_lead_ms", value, 0, 1000, "50", n, error)) {
        o.station.ptt_avance = std::chrono::milliseconds{n};
      }
      break;
    case kPttTail:
      if (parse_integer("ptt_tail_ms", value, 0, 1000, "20", n, error)) {
        o.station.ptt_retard = std::chrono::milliseconds{n};
      }
      break;
    case kToneHz:
      parse_integer("tone_hz", value, 300, 3000, "800", o.tx.tone_hz, error);
      break;
    case kToneLevel:
      parse_integer("tone_level_db", value, -40, 0, "-12", o.tx.level_db, error);
      break;
    case kSpeaker:
      // An empty value puts back the ALSA default device rather than leaving no speaker.
      o.speaker = value.empty() ? "default" : value;
      break;
    case kClock:
      parse_clock(value, o.clock_utc, error);
      break;
    case kRecord:
      parse_record(value, o.recording.mode, error);
      break;
    case kRecordingsDir:
      o.recording.folder = value;
      break;
    case kRecordingsMaxMb:
      parse_integer("recordings_max_mb", value, 1, 1000000, "1000", o.recording.max_mb, error);
      break;
    case kRecordingFormat:
      parse_recording_format(value, o.recording.format, error);
      break;
    case kPlayback:
      parse_playback(value, o.station.relecture, error);
      break;
    default:
      // Message codes map to kTouchesModeles by offset; a code outside that range changes nothing.
      if (code >= kMessage && code < kMessage + static_cast<int>(kTouchesModeles.size())) {
        o.station.modeles[static_cast<size_t>(code - kMessage)] = value;
      }
      break;
  }
}

// The name of a long option as the operator may write it: "-" and "_" are the same.
bool same_name(std::string_view a, std::string_view b) {
  // The four-iterator std::equal also compares lengths, so names must match whole. There is no
  // abbreviation here, unlike getopt_long, and ptt-lead-ms equals ptt_lead_ms.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return x == y || ((x == '-' || x == '_') && (y == '-' || y == '_'));
  });
}

const option* find_option(std::string_view name) {
  // Linear scan up to the all-null entry; nullptr for an unknown name.
  for (const option* p = kLongOptions; p->name != nullptr; ++p) {
    if (same_name(p->name, name)) return p;
  }
  return nullptr;
}

// The reverse of find_option: kCall gives "call", and a code not in the table gives an empty
// string.
std::string option_name(int code) {
  for (const option* p = kLongOptions; p->name != nullptr; ++p) {
    if (p->val == code) return p->name;
  }
  return {};
}

// The checks that look at several settings together, once all are read.
void check_together(Options& o) {
  // The prefix naming where a setting came from, as "FILE, ligne N : " or "--call : ", and empty
  // for a setting left at its default.
  const auto where = [&o](const char* name) {
    const auto it = o.origin.find(name);
    return it == o.origin.end() ? std::string() : it->second + " : ";
  };
  // Runs after --sim has cleared the port, so --sim together with --rx serial fails here.
  if (o.rx.kind == RxChoice::Kind::kSerial && o.port.empty()) {
    o.error = "--rx serial demande le port série (--port PERIPHERIQUE).";
    return;
  }
  // Both lines at none is allowed; any other shared line is refused, for example key = dtr with
  // ptt = dtr.
  if (o.key == o.ptt && o.key != platform::PortLine::none) {
    o.error = where("ptt") +
              "la ligne de manipulation (key) et celle du PTT (ptt) ne peuvent pas être la même "
              "ligne : par exemple key = dtr et ptt = rts.";
    return;
  }
  // The station uses a PTT line only when one is named.
  o.station.ptt = o.ptt != platform::PortLine::none;
  // Each message is expanded with the final identity, so a call given after the message still
  // counts; a message past 99 characters is refused.
  for (size_t i = 0; i < kTouchesModeles.size(); ++i) {
    std::string reason;
    const std::string name = option_name(kMessage + static_cast<int>(i));
    const std::string text = developper(o.station.modeles[i], o.station.identite, reason);
    if (reason.empty() && text.size() > 99) {
      reason = "le message fait " + std::to_string(text.size()) +
               " caractères avec cet indicatif, au plus 99 : raccourcissez-le dans " + name;
    }
    if (!reason.empty()) {
      // A message too long for its call is blamed on the message's own origin, else on the call's,
      // else on no place at all.
      const std::string from = where(name.c_str()).empty() ? where("call") : where(name.c_str());
      o.error = from + "message " + std::string(1, kTouchesModeles[i]) + " : " + reason +
                ", par exemple " + name + " = CQ {call} {call} K.";
      return;
    }
  }
}

}  // namespace

// A flag takes a yes/no value: no succeeds without doing anything, and yes applies it with an
// empty value. Of the flags, only sim gets this far, because help, version and list are
// command-line only.
bool apply_setting(Options& o, std::string_view name, std::string_view value, std::string& error) {
  const option* p = find_option(name);
  if (p == nullptr) {
    error = "« " + std::string(name) + " » n'est pas un réglage connu (voir vela --help).";
    return false;
  }
  if (command_line_only(p->val)) {
    error = "« " + std::string(name) + " » se donne sur la ligne de commande, pas dans le fichier.";
    return false;
  }
  std::string text(value);
  if (p->has_arg == no_argument) {
    bool on = false;
    if (!parse_yes_no(p->name, value, on, error)) return false;
    if (!on) return true;
    text.clear();
  }
  // Cleared first so that a fault left by an earlier key is not blamed on this one, then moved
  // into `error`, leaving o.error empty for the next key.
  o.error.clear();
  bool sim = false;
  apply_option(o, p->val, text, sim);
  // The file's sim = yes clears the port at once; a later port line in the file sets it again.
  if (sim) o.port.clear();
  error = std::exchange(o.error, {});
  return error.empty();
}

std::string usage() {
  return kUsage;
}

// Precedence, lowest first: built-in defaults, the configuration file, VELA_PORT, then the command
// line in the order given, with --sim applied last.
Options parse_options(int argc, char** argv, const char* env_port, const char* default_config) {
  // First the command line is only read, so that the file (which it names, and which it
  // overrides) comes in between the defaults and it.
  std::vector<std::pair<int, std::string>> given;
  std::string error;
  // getopt_long keeps its place in globals: optind 0 starts a fresh scan (glibc), opterr 0 keeps
  // its English messages off the terminal, and the leading ':' reports a missing value apart
  // from an unknown option.
  optind = 0;
  opterr = 0;
  int option = 0;
  // Stops at the first fault, so the message names only that one.
  while (error.empty() && (option = getopt_long(argc, argv, ":hV", kLongOptions, nullptr)) != -1) {
    if (option == ':') {
      error = missing_value(optopt);
    } else if (option == '?') {
      error = "argument inconnu « " + std::string(argv[optind - 1]) + " » (voir vela --help).";
    } else {
      given.emplace_back(option, optarg != nullptr ? optarg : "");
    }
  }
  // Arguments that are not options remain after optind; the first one is refused by name.
  if (error.empty() && optind < argc) {
    error = "argument inconnu « " + std::string(argv[optind]) + " » (voir vela --help).";
  }
  Options o;
  // Set before the early return too, so even a failed parse yields these delays.
  o.station.ptt_avance = std::chrono::milliseconds{kDefaultPttLeadMs};
  o.station.ptt_retard = std::chrono::milliseconds{kDefaultPttTailMs};
  if (!error.empty()) {
    o.error = error;
    return o;
  }
  // The last --config given wins and must exist. Without one, the default path is read if there is
  // one, and its absence is not an error.
  const auto named =
      std::find_if(given.rbegin(), given.rend(), [](const auto& g) { return g.first == kConfig; });
  if (named != given.rend()) {
    o.error = read_configuration(named->second, true, o);
  } else if (default_config != nullptr) {
    o.error = read_configuration(default_config, false, o);
  }
  if (!o.error.empty()) return o;
  // VELA_PORT comes after the file and before --port, so --port overrides it and it overrides a
  // port in the file.
  if (env_port != nullptr) o.port = env_port;
  bool sim = false;
  for (const auto& [code, value] : given) {
    apply_option(o, code, value, sim);
    if (!o.error.empty()) return o;
    // Recorded after each option applies, so check_together can cite "--call" as the origin of a
    // setting from the command line.
    o.origin[option_name(code)] = "--" + option_name(code);
  }
  if (sim) o.port.clear();
  // --plot only has a meaning with --analyse; without it the run stops here, before the checks
  // that involve the station.
  if (!o.plot.empty() && o.analyse.empty()) {
    o.error = "--plot va avec --analyse FICHIER, par exemple --analyse ping.wav --plot ping.png.";
    return o;
  }
  check_together(o);
  return o;
}

// "audio" and the "alsa:" forms go to ALSA first. "wav:" needs a file name after it, so
// "wav:ping.wav:mix" gives the file ping.wav with the mix channel use. serial and sim leave
// out.name as it was.
bool parse_rx(std::string_view value, RxChoice& out, std::string& error) {
  if (alsa_name(value, out.name)) {
    out.kind = RxChoice::Kind::kAlsa;
  } else if (value.starts_with("wav:") && value.size() > 4) {
    out.kind = RxChoice::Kind::kFile;
    file_and_channel(value.substr(4), out.name, out.channel);
  } else if (value == "serial") {
    out.kind = RxChoice::Kind::kSerial;
  } else if (value == "sim") {
    out.kind = RxChoice::Kind::kSim;
  } else {
    error = "--rx « " + std::string(value) +
            " » inconnu : donner serial, audio, alsa:PERIPHERIQUE, wav:FICHIER ou sim.";
    return false;
  }
  return true;
}

// Any accepted value also turns the tone on; its pitch and level come from tone_hz and
// tone_level_db.
bool parse_tx(std::string_view value, TxChoice& out, std::string& error) {
  if (!alsa_name(value, out.device)) {
    error = "--tx « " + std::string(value) + " » inconnu : donner audio ou alsa:PERIPHERIQUE.";
    return false;
  }
  out.tone = true;
  return true;
}

}  // namespace vela::app
