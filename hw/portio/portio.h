// Port I/O for boards addressed by I/O ports. A process asks for a range of ports (RequestIO),
// then writes and reads them through the handle it got, by offset from the range's base.
//
// QR_PORTIO chooses the backend, for the whole process:
//   (unset or empty)  the machine's ports: x86 only, through ioperm/inb/outb, which needs
//                     CAP_SYS_RAWIO; elsewhere every request is refused with the reason;
//   sim:NAME          the simulated card NAME, shared by every process of the machine (of one
//                     user) that names it; `cardsim NAME ...` inspects and drives it.
// Either way a port granted to one handle is refused to any other, in this process or another,
// until it is released or its process ends: two drivers never drive one card.
#pragma once
#include <cstddef>
#include <cstdint>

// Size of the reason buffer that RequestIO fills.
constexpr size_t kPortioReasonSize = 200;

// Grants the count ports from base: true with handle set; false with handle -1 and the reason
// in reason (kPortioReasonSize bytes, always terminated).
bool RequestIO(uint32_t base, uint32_t count, int& handle, char* reason);

// Writes value to port base + offset of the handle's range. A bad handle or offset writes
// nothing.
void OutPortB(int handle, uint32_t offset, uint8_t value);

// The byte read from port base + offset; 0xFF (an idle bus) for a bad handle or offset.
uint8_t InPortB(int handle, uint32_t offset);

// Gives the handle's ports back; a bad handle is ignored.
void ReleaseIO(int handle);
