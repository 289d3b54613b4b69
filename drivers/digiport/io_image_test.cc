#include "drivers/digiport/io_image.h"

#include <gtest/gtest.h>

namespace digiport {
namespace {

TEST(OutputImage, EachChangeGivesTheWholeByteOfItsPort) {
  OutputImage image;
  struct Step {
    int k;
    bool on;
    uint32_t offset;
    uint8_t value;
  } steps[] = {{8, true, 2, 0x01},  {15, true, 2, 0x81}, {0, true, 0, 0x01}, {7, true, 0, 0x81},
               {8, false, 2, 0x80}, {8, false, 2, 0x80}, {15, false, 2, 0x00}, {3, true, 0, 0x89}};
  for (const auto& s : steps) {
    PortByte b = image.Set(s.k, s.on);
    EXPECT_EQ(b.offset, s.offset) << s.k;
    EXPECT_EQ(b.value, s.value) << s.k << (s.on ? " on" : " off");
  }
}

TEST(InputBit, BitIOfByteIOver8) {
  const uint8_t bytes[2] = {0x05, 0x80};
  int expected[kBits] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < kBits; ++i) EXPECT_EQ(InputBit(bytes, i), expected[i]) << i;
}

}  // namespace
}  // namespace digiport
