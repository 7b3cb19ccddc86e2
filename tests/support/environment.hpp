// Sets or unsets one environment variable for the life of an object, then puts it back.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vela::testing {

class Variable {
 public:
  Variable(const char* nom, const char* valeur) : nom_(nom) {
    if (const char* avant = std::getenv(nom)) avant_ = avant;
    if (valeur != nullptr) {
      setenv(nom, valeur, 1);
    } else {
      unsetenv(nom);
    }
  }
  ~Variable() {
    if (avant_) {
      setenv(nom_, avant_->c_str(), 1);
    } else {
      unsetenv(nom_);
    }
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  const char* nom_;
  std::optional<std::string> avant_;
};

}  // namespace vela::testing
