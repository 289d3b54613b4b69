#include <cstdlib>
#include <string>

#include "platform/profile.h"
#include "platform/serial_port.h"

namespace plat {
namespace {

std::string PortMapFile() {
  const char* f = std::getenv("QR_PORTMAP");
  return f && *f ? f : "/etc/quorrel/ports.ini";
}

}  // namespace

std::string ComPortDevice(int n) {
  if (n < 1) return {};
  std::string key = "COM" + std::to_string(n);
  std::string device;
  if (const char* e = std::getenv(("QR_" + key).c_str())) {
    device = e;
  } else {
    device = GetProfileString(PortMapFile(), "Ports", key, "/dev/ttyS" + std::to_string(n - 1));
  }
  return device == "none" ? std::string() : device;
}

}  // namespace plat
