#include "sim/cardsim/card_text.h"

#include <gtest/gtest.h>

namespace cardsim {
namespace {

TEST(CardText, WritesAreMillisecondsPortAndByteInLowerCaseHex) {
  EXPECT_EQ(FormatWrites({{0, 0x2C0, 0x08}, {2999, 0x2C1, 0x00}, {1234567, 0x3F8, 0xAB}}),
            "0 0x2c0 0x08\n2 0x2c1 0x00\n1234 0x3f8 0xab\n");
  EXPECT_EQ(FormatWrites({}), "");
}

TEST(CardText, PortsShowTheLastByteWrittenAndTheInput) {
  EXPECT_EQ(FormatPorts({{0x300, true, 0x81, 0x00}, {0x301, false, 0, 0x05}}),
            "0x300 written 0x81 input 0x00\n0x301 written -- input 0x05\n");
}

TEST(CardText, HexWithOrWithoutPrefixWithinItsLimit) {
  struct Case {
    const char* text;
    std::optional<uint32_t> value;
  } cases[] = {{"0x301", 0x301}, {"301", 0x301}, {"0XfF", 0xFF}, {"fff", 0xFFF}, {"1000", std::nullopt},
               {"0x", std::nullopt}, {"", std::nullopt}, {"12g", std::nullopt}, {"-1", std::nullopt},
               {"0x123456789", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseHex(c.text, 0xFFF), c.value) << c.text;
}

}  // namespace
}  // namespace cardsim
