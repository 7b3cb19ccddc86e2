// Parsing of the command line with getopt_long, the --rx and --tx values, and the usage text.
#include "app/options.hpp"

#include <getopt.h>

namespace vela::app {

namespace {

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
    "  --tx audio           la manipulation fait aussi sonner une tonalité de 1000 Hz sur la "
    "carte\n"
    "                       son (ou --tx alsa:PERIPHERIQUE) ; DTR reste manipulé\n"
    "  --analyse FICHIER[:left|right|mix]\n"
    "                       analyse un fichier son : changements, tonalité, et pour\n"
    "                       chaque salve début, durée, tonalité, S/B et vitesse\n"
    "  --format text|tsv    sortie de --analyse : texte, ou une ligne par salve\n"
    "                       (start_s length_ms tone_hz snr_db lpm, tabulations)\n"
    "  -h, --help           cette aide\n"
    "  -V, --version        la version\n";

enum LongOnly : int { kSim = 256, kPort, kTraceKeying, kRx, kTx, kAnalyse, kFormat };

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"sim", no_argument, nullptr, kSim},
    {"port", required_argument, nullptr, kPort},
    {"trace-keying", required_argument, nullptr, kTraceKeying},
    {"rx", required_argument, nullptr, kRx},
    {"tx", required_argument, nullptr, kTx},
    {"analyse", required_argument, nullptr, kAnalyse},
    {"format", required_argument, nullptr, kFormat},
    {nullptr, 0, nullptr, 0},
};

// The sentence for an option given without its value.
std::string missing_value(int option) {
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
    default:
      return "une option demande une valeur (voir vela --help).";
  }
}

// A sound file's name with an optional ":left", ":right" or ":mix" after it.
void file_and_channel(std::string_view value, std::string& file,
                      platform::linux_dev::ChannelUse& channel) {
  const size_t colon = value.rfind(':');
  if (colon != std::string_view::npos && colon > 0 &&
      platform::linux_dev::parse_channel_use(value.substr(colon + 1), channel)) {
    value = value.substr(0, colon);
  }
  file = std::string(value);
}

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

}  // namespace

std::string usage() {
  return kUsage;
}

Options parse_options(int argc, char** argv, const char* env_port) {
  Options o;
  if (env_port != nullptr) o.port = env_port;
  bool sim = false;
  // getopt_long keeps its place in globals: optind 0 starts a fresh scan (glibc), opterr 0 keeps
  // its English messages off the terminal, and the leading ':' reports a missing value apart
  // from an unknown option.
  optind = 0;
  opterr = 0;
  int option = 0;
  while (o.error.empty() &&
         (option = getopt_long(argc, argv, ":hV", kLongOptions, nullptr)) != -1) {
    switch (option) {
      case 'h':
        o.help = true;
        break;
      case 'V':
        o.version = true;
        break;
      case kSim:
        sim = true;
        break;
      case kPort:
        o.port = optarg;
        break;
      case kTraceKeying:
        o.trace_keying = optarg;
        break;
      case kRx:
        parse_rx(optarg, o.rx, o.error);
        break;
      case kTx:
        parse_tx(optarg, o.tx, o.error);
        break;
      case kAnalyse:
        if (*optarg == '\0') {
          o.error = missing_value(kAnalyse);
        } else {
          file_and_channel(optarg, o.analyse, o.analyse_channel);
        }
        break;
      case kFormat:
        if (std::string_view(optarg) == "tsv") {
          o.format = AnalysisFormat::kTsv;
        } else if (std::string_view(optarg) == "text") {
          o.format = AnalysisFormat::kText;
        } else {
          o.error = "--format « " + std::string(optarg) + " » inconnu : donner text ou tsv.";
        }
        break;
      case ':':
        o.error = missing_value(optopt);
        break;
      default:
        o.error = "argument inconnu « " + std::string(argv[optind - 1]) + " » (voir vela --help).";
        break;
    }
  }
  if (o.error.empty() && optind < argc) {
    o.error = "argument inconnu « " + std::string(argv[optind]) + " » (voir vela --help).";
  }
  if (sim) o.port.clear();
  if (o.error.empty() && o.rx.kind == RxChoice::Kind::kSerial && o.port.empty()) {
    o.error = "--rx serial demande le port série (--port PERIPHERIQUE).";
  }
  return o;
}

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

bool parse_tx(std::string_view value, TxChoice& out, std::string& error) {
  if (!alsa_name(value, out.device)) {
    error = "--tx « " + std::string(value) + " » inconnu : donner audio ou alsa:PERIPHERIQUE.";
    return false;
  }
  out.tone = true;
  return true;
}

}  // namespace vela::app
