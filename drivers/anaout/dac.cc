#include "drivers/anaout/dac.h"

namespace anaout {

void WriteDac(DacKind kind, int channel, int code, const PortWrite& out, plat::Clock& clock) {
  const uint32_t a = 2 * static_cast<uint32_t>(channel), b = a + 1;
  if (kind == DacKind::TwoRegisters) {
    out(a, static_cast<uint8_t>((code >> 8) & 0x0F));
    out(b, static_cast<uint8_t>(code & 0xFF));
    return;
  }
  const uint8_t commands[] = {static_cast<uint8_t>(0x40 + (code & 0x0F)),
                              static_cast<uint8_t>(0x50 + ((code >> 4) & 0x0F)),
                              static_cast<uint8_t>(0x60 + ((code >> 8) & 0x0F)), 0x70};
  for (uint8_t command : commands) {
    out(a, command);
    clock.SleepMs(2);
    out(b, 0);
    clock.SleepMs(3);
  }
}

}  // namespace anaout
