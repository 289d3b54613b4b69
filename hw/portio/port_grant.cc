#include "hw/portio/port_grant.h"

#include <cstdio>

namespace portio {

std::string PortLockName(const std::string& prefix, uint32_t port) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%03x", port);
  return prefix + hex;
}

std::unique_ptr<PortGrant> PortGrant::Take(const std::string& prefix, uint32_t base, uint32_t count,
                                           std::string* why) {
  std::unique_ptr<PortGrant> grant(new PortGrant);
  for (uint32_t port = base; port < base + count; ++port) {
    std::string name = PortLockName(prefix, port);
    auto lock = std::make_unique<plat::InstanceSingleton>(name, true);
    if (!lock->Held()) {
      *why = "port 0x" + name.substr(prefix.size()) +
             (lock->HolderPid() > 0 ? " is already granted to process " + std::to_string(lock->HolderPid())
                                    : ": " + lock->Error());
      return nullptr;
    }
    grant->locks_.push_back(std::move(lock));
  }
  return grant;
}

}  // namespace portio
