#include "drivers/digiport/io_image.h"

namespace digiport {

PortByte OutputImage::Set(int k, bool on) {
  uint8_t& byte = bytes_[k / 8];
  const auto bit = static_cast<uint8_t>(1u << (k % 8));
  byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
  return {kOutputPorts[k / 8], byte};
}

}  // namespace digiport
