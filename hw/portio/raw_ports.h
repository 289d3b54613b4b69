// The machine's own I/O ports (the backend behind an unset QR_PORTIO).
#pragma once
#include <cstdint>
#include <string>

namespace portio {

// Lets this process reach ports base to base + count - 1; false with *why (the system's reason,
// or that this build has no port I/O).
bool RawRequest(uint32_t base, uint32_t count, std::string* why);
void RawRelease(uint32_t base, uint32_t count);
void RawOut(uint32_t port, uint8_t value);
uint8_t RawIn(uint32_t port);

// Whether this process may reach the machine's ports (x86, CAP_SYS_RAWIO held; true when it
// cannot tell), so that tests try the backend only where no port can be touched.
bool MayReachPorts();

}  // namespace portio
