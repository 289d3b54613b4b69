#include "hw/portio/raw_ports.h"

#include <fstream>

namespace portio {

bool MayReachPorts() {
#if defined(__x86_64__) || defined(__i386__)
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("CapEff:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> 17) & 1;  // CAP_SYS_RAWIO
  return true;
#else
  return false;
#endif
}

}  // namespace portio

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>

#include <cerrno>
#include <cstring>

namespace portio {

bool RawRequest(uint32_t base, uint32_t count, std::string* why) {
  if (ioperm(base, count, 1) == 0) return true;
  *why = std::strerror(errno);
  if (errno == EPERM) *why += " (port I/O needs CAP_SYS_RAWIO)";
  if (errno == ENOSYS) *why += " (this kernel gives no port I/O)";
  return false;
}

void RawRelease(uint32_t base, uint32_t count) { ioperm(base, count, 0); }
void RawOut(uint32_t port, uint8_t value) { outb(value, static_cast<unsigned short>(port)); }
uint8_t RawIn(uint32_t port) { return inb(static_cast<unsigned short>(port)); }

}  // namespace portio

#else

namespace portio {

// Only x86 processors have I/O ports; elsewhere boards are reached by memory mapping, which
// this backend does not do.
bool RawRequest(uint32_t, uint32_t, std::string* why) {
  *why = "this build has no port I/O (x86 only); QR_PORTIO=sim:NAME uses a simulated card";
  return false;
}
void RawRelease(uint32_t, uint32_t) {}
void RawOut(uint32_t, uint8_t) {}
uint8_t RawIn(uint32_t) { return 0xFF; }

}  // namespace portio

#endif
