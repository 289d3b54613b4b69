#include "hw/portio/raw_ports.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>

#include <cerrno>
#include <cstring>

namespace portio {

bool RawRequest(uint32_t base, uint32_t count, std::string* why) {
  if (ioperm(base, count, 1) == 0) return true;
  *why = std::strerror(errno);
  if (errno == EPERM) *why += " (port I/O needs CAP_SYS_RAWIO)";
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
