// Parsing of --rx and --tx, and their usage lines.
#include "platform/linux/radio_options.hpp"

namespace vela::platform::linux_dev {

// Each option's continuation lines are indented to the column where its description starts.
const char kRadioUsage[] =
    "  --rx SOURCE          réception : serial (DSR du port, par défaut avec --port), audio ou\n"
    "                       alsa:PERIPHERIQUE (carte son), wav:FICHIER (fichier son joué en temps\n"
    "                       réel), sim (station simulée, par défaut sans --port)\n"
    "  --tx audio           la manipulation fait aussi sonner une tonalité de 1000 Hz sur la "
    "carte\n"
    "                       son (ou --tx alsa:PERIPHERIQUE) ; DTR reste manipulé\n"
    "  --analyse FICHIER    analyse un fichier son : changements, tonalité, salves\n";

namespace {

// Shared by --rx and --tx. For example, "audio" gives "default" and "alsa:hw:1" gives "hw:1". A
// bare "alsa:" is refused because of size > 5, and `device` is written only on success.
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

// The forms are tried in order. A bare "wav:" with nothing after it is unknown. For "serial" and
// "sim", out.name keeps whatever it held, and on an error `out` is left untouched.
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

// Any accepted value turns the tone on. For example, "audio" gives tone true and device "default".
bool parse_tx(std::string_view value, TxChoice& out, std::string& error) {
  if (!alsa_name(value, out.device)) {
    error = "--tx « " + std::string(value) + " » inconnu : donner audio ou alsa:PERIPHERIQUE.";
    return false;
  }
  out.tone = true;
  return true;
}

}  // namespace vela::platform::linux_dev
