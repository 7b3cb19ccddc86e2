// Reads the configuration file with inih: plain "key = value" lines and "#" comments, every
// key a long option's name, the first fault reported with its line.
#include "app/configuration.hpp"

#include <ini.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace vela::app {

namespace {

struct Reading {
  std::FILE* file;
  const std::string& path;
  Options& options;
  int line = 0;
  std::string error;  // the first fault, with its line
};

// inih reads one line per call: counting them gives each key its line.
char* read_line(char* buffer, int size, void* user) {
  auto* r = static_cast<Reading*>(user);
  char* got = std::fgets(buffer, size, r->file);
  if (got != nullptr) ++r->line;
  return got;
}

std::string at(const Reading& r) {
  return r.path + ", ligne " + std::to_string(r.line);
}

int on_setting(void* user, const char* section, const char* name, const char* value) {
  auto* r = static_cast<Reading*>(user);
  if (!r->error.empty()) return 0;
  if (section != nullptr && *section != '\0') {
    r->error = at(*r) + " : le fichier n'a pas de sections comme « [" + section +
               "] » : écrire seulement des lignes « clé = valeur », par exemple call = F6ABC.";
    return 0;
  }
  // "#" after a blank starts a comment, as at the start of a line.
  std::string_view text(value);
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '#' && (text[i - 1] == ' ' || text[i - 1] == '\t')) {
      text = text.substr(0, i);
      break;
    }
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string sentence;
  if (!apply_setting(r->options, name, text, sentence)) {
    r->error = at(*r) + ", clé « " + name + " » : " + sentence;
    return 0;
  }
  r->options.origin[name] = at(*r);
  return 1;
}

}  // namespace

std::string default_configuration_path(const char* xdg_config_home, const char* home) {
  if (xdg_config_home != nullptr && *xdg_config_home == '/') {
    return std::string(xdg_config_home) + "/vela/vela.conf";
  }
  if (home != nullptr && *home != '\0') return std::string(home) + "/.config/vela/vela.conf";
  return {};
}

std::string read_configuration(const std::string& path, bool must_exist, Options& o) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"),
                                                             &std::fclose);
  if (!file) {
    const int err = errno;
    if (err == ENOENT && !must_exist) return {};
    return "le fichier de configuration " + path +
           (err == ENOENT ? " n'existe pas : vérifiez le nom donné à --config."
            : err == EACCES
                ? " n'est pas lisible pour cet utilisateur : vérifiez ses droits (chmod u+r)."
                : " ne s'ouvre pas : vérifiez le nom donné à --config.");
  }
  Reading r{file.get(), path, o, 0, {}};
  const int bad_line = ini_parse_stream(&read_line, &r, &on_setting, &r);
  if (!r.error.empty()) return r.error;
  if (bad_line > 0) {
    return path + ", ligne " + std::to_string(bad_line) +
           " : ce n'est pas une ligne « clé = valeur » ni un commentaire « # », par exemple "
           "call = F6ABC.";
  }
  if (bad_line < 0) {
    return "le fichier de configuration " + path + " n'a pas pu être lu en entier.";
  }
  o.config = path;
  return {};
}

}  // namespace vela::app
