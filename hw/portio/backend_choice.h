// Reading QR_PORTIO: which backend a process uses.
#pragma once
#include <string>

namespace portio {

struct BackendChoice {
  enum Kind { Machine, Simulated, Invalid } kind = Machine;
  std::string card;   // Simulated: the card's name
  std::string error;  // Invalid: why
};

// The choice a QR_PORTIO value (null: unset) makes.
BackendChoice ChooseBackend(const char* value);

// true when name may name a simulated card: 1 to 64 of [A-Za-z0-9_.-].
bool ValidCardName(const std::string& name);

}  // namespace portio
