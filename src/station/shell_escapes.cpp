// STUB: placeholder until its layer is built.
#include "station/shell_escapes.hpp"

namespace vela {
void aide(Station&) {}
void base_de_donnees(Station&) {}
void commande_dos(Station&) {}
std::vector<std::string> recherche_argv(const std::string&) { return {}; }
}  // namespace vela
