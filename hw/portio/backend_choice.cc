#include "hw/portio/backend_choice.h"

#include <cctype>

namespace portio {

bool ValidCardName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-') return false;
  return true;
}

BackendChoice ChooseBackend(const char* value) {
  BackendChoice c;
  std::string v = value ? value : "";
  if (v.empty()) return c;
  if (v.rfind("sim:", 0) == 0 && ValidCardName(v.substr(4))) {
    c.kind = BackendChoice::Simulated;
    c.card = v.substr(4);
    return c;
  }
  c.kind = BackendChoice::Invalid;
  c.error = "QR_PORTIO=" + v.substr(0, 80) +
            " is not understood (unset for the machine's ports, or sim:NAME with NAME of "
            "letters, digits, '_', '.', '-')";
  return c;
}

}  // namespace portio
