// The digital card's 16 inputs and 16 outputs as bytes of its ports: outputs 1-8 in port 0,
// inputs 1-8 in port 1, outputs 9-16 in port 2, inputs 9-16 in port 3, bit 0 the first.
#pragma once
#include <cstdint>

namespace digiport {

constexpr int kBits = 16;

// The byte to write to an output port.
struct PortByte {
  uint32_t offset;
  uint8_t value;
};

// The outputs as they were last written (the card's are never read back).
class OutputImage {
 public:
  // Sets (on) or clears output k (0 to 15) and gives its port's whole new byte.
  PortByte Set(int k, bool on);

 private:
  uint8_t bytes_[2] = {0, 0};
};

// The input port offsets, in the order they are read.
constexpr uint32_t kInputPorts[2] = {1, 3};
constexpr uint32_t kOutputPorts[2] = {0, 2};

// Input i (0 to 15) of the two input bytes, 0 or 1.
inline int InputBit(const uint8_t bytes[2], int i) { return (bytes[i / 8] >> (i % 8)) & 1; }

}  // namespace digiport
