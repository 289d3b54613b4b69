// How a code reaches each card's converter of a channel (ports a = 2 x channel, b = a + 1).
#pragma once
#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace anaout {

enum class DacKind {
  TwoRegisters,    // the high nibble to port a, then the low byte to port b
  NibbleCommands,  // 0x40 | bits 0-3, 0x50 | bits 4-7, 0x60 | bits 8-11, then 0x70 to port a, each
                   // held 2 ms then latched by a strobe (0) of port b and 3 ms: about 20 ms a code
};

// Writes one byte to the port at an offset from the card's base.
using PortWrite = std::function<void(uint32_t offset, uint8_t value)>;

// Writes code (its low 12 bits) to channel 0 or 1.
void WriteDac(DacKind kind, int channel, int code, const PortWrite& out, plat::Clock& clock);

}  // namespace anaout
