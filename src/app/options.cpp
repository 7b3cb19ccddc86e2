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
    "                       alsa:PERIPHERIQUE (carte son), wav:FICHIER (fichier son joué en temps\n"
    "                       réel), sim (station simulée, par défaut sans --port)\n"
    "  --tx audio           la manipulation fait aussi sonner une tonalité de 1000 Hz sur la "
    "carte\n"
    "                       son (ou --tx alsa:PERIPHERIQUE) ; DTR reste manipulé\n"
    "  --analyse FICHIER    analyse un fichier son : changements, tonalité, salves\n"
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

enum LongOnly : int { kSim = 256, kPort, kTraceKeying, kRx, kTx, kAnalyse };

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"sim", no_argument, nullptr, kSim},
    {"port", required_argument, nullptr, kPort},
    {"trace-keying", required_argument, nullptr, kTraceKeying},
    {"rx", required_argument, nullptr, kRx},
    {"tx", required_argument, nullptr, kTx},
    {"analyse", required_argument, nullptr, kAnalyse},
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
    default:
      return "une option demande une valeur (voir vela --help).";
  }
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
          o.analyse = optarg;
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
    out.name = std::string(value.substr(4));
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
