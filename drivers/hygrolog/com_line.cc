#include "drivers/hygrolog/com_line.h"

#include "chanmgr/chanmgr.h"

namespace hygrolog {

bool ComLine::Open(const std::string& portText) {
  return port_.OpenPort(portText, [this](bool opened) {
    if (comOpenVariable_ < 0) return;
    float value = opened ? 1.0f : 0.0f;
    SetV(comOpenVariable_, &value, true, 0, 0);
  });
}

}  // namespace hygrolog
