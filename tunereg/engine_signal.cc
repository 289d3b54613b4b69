#include "tunereg/engine_signal.h"

#include <string>

#include "chanmgr/chanmgr.h"
#include "platform/files.h"

namespace tunereg {

// When supervised, the engine watches the time of "Script.conf" instead of the variable. The
// time is changed without rewriting the file, so that a crash or a full disk cannot damage it.
bool SignalCompile(bool supervised, std::string_view regulFolder) {
  if (supervised) return plat::TouchFile(std::string(regulFolder) + "Script.conf");
  int id = OpenV("Compile_Script");
  if (id < 0) return true;  // nobody to tell
  float one = 1.0f;
  SetV(id, &one, true, 0.0f, 0);
  CloseV(id, true);
  return true;
}

bool ReadSupervised() {
  int id = OpenV("_Raredurodav_");
  if (id < 0) return false;
  float value = 0;
  GetV(id, &value, 0);
  CloseV(id, true);
  return value > 1.0f;
}

}  // namespace tunereg
