// Exclusive use of a range of ports across the processes of the machine: one lock per port
// (an owner-only object of the machine, held until released or the holder ends), so that a
// driver that crashed leaves its card free for the next one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/shared_memory.h"

namespace portio {

// The name of a port's lock: prefix + the port in hex, "portio.port.2c0".
std::string PortLockName(const std::string& prefix, uint32_t port);

class PortGrant {
 public:
  // Takes the locks of ports base to base + count - 1, named by PortLockName; null
  // with *why (the first port held and by whom) when one is held, none then being kept.
  static std::unique_ptr<PortGrant> Take(const std::string& prefix, uint32_t base, uint32_t count,
                                         std::string* why);

 private:
  PortGrant() = default;
  std::vector<std::unique_ptr<plat::InstanceSingleton>> locks_;
};

}  // namespace portio
