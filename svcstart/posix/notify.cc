#include <systemd/sd-daemon.h>

#include <cstring>

#include "svcstart/system_services.h"

namespace svcstart {

std::optional<CallFailure> NotifySystemd(const char* state) {
  int r = sd_notify(0, state);
  if (r >= 0) return std::nullopt;  // 0: not run by systemd, nobody to tell
  return CallFailure{"SetServiceStatus", std::strerror(-r)};
}

}  // namespace svcstart
