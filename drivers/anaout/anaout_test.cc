#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "drivers/anaout/board_address.h"
#include "drivers/anaout/dac.h"
#include "drivers/anaout/output_range.h"
#include "hw/portio/portio.h"
#include "hw/portio/sim_card.h"

namespace anaout {
namespace {

TEST(ParseHexAddress, ReadsHexFromTheEndSkippingSpacesAnythingElseGivesZero) {
  struct Case {
    const char* text;
    uint32_t address;
    const char* upper;
  } cases[] = {{"2C0", 0x2C0, "2C0"},   {"2c0", 0x2C0, "2C0"},     {"2 C0", 0x2C0, "2 C0"},
               {" 3f8 ", 0x3F8, " 3F8 "}, {"0x2C0", 0, "0X2C0"},    {"1FF", 0x1FF, "1FF"},
               {"", 0, ""},             {"2C0h", 0, "2C0H"},        {"-300", 0, "-300"},
               {"FFFFFFFF", 0xFFFFFFFF, "FFFFFFFF"}, {"00000000000002C0", 0x2C0, "00000000000002C0"},
               {"1000002C0", 0, "1000002C0"},        {"10000000000002C0", 0, "10000000000002C0"}};
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ParseHexAddress(&text), c.address) << c.text;
    EXPECT_EQ(text, c.upper);
  }
}

TEST(ScaleToCode, ClampsThenScalesOntoTwelveBitsRoundingHalfUp) {
  struct Case {
    float value, min, max;
    int code;
  } cases[] = {{2.5f, 0, 5, 2048}, {7, 0, 5, 4095},  {-1, 0, 5, 0},     {5, 0, 5, 4095},   {0, 0, 5, 0},
               {10, 0, 10, 4095},  {12, 4, 20, 2048}, {-10, -10, 10, 0}, {0, -10, 10, 2048},
               {3, 3, 3, 0},       {1e30f, 3, 3, 0},  {NAN, 0, 5, 0},     {1, 0, INFINITY, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ScaleToCode(c.value, {c.min, c.max}), c.code) << c.value << " in " << c.min << ".." << c.max;
}

TEST(ParseRange, MinAndMaxInAnyCaseAppliedInOrderUntilAnUnknownKey) {
  struct Case {
    const char* text;
    bool accepted;
    float min, max;  // from 0..5
  } cases[] = {
      {"min=4, max=20", true, 4, 20},
      {"MIN = -10,max=10", true, -10, 10},
      {"gain=2", false, 0, 5},
      {"min=1,span=3", false, 1, 5},
      {"  Max=7.5", true, 0, 7.5f},
      {"min=abc", true, 0, 5},
      {"min=2,junk,max=9", true, 2, 5},  // an item without '=' ends the list
      {"", true, 0, 5},
      {"min=1,max=2,min=1,max=2,min=1,max=2,min=3", true, 3, 2},
      {"min=1,max=2,min=1,max=2,min=1,max=2,min=3,max=4", false, 0, 5},  // eight items
      {"min=1,span=3,max=9", false, 1, 5},
  };
  for (const auto& c : cases) {
    OutputRange r{0, 5};
    EXPECT_EQ(ParseRange(c.text, &r), c.accepted) << c.text;
    EXPECT_EQ(r.min, c.min) << c.text;
    EXPECT_EQ(r.max, c.max) << c.text;
  }
  OutputRange r{0, 5};
  std::string longest = "min=1" + std::string(77, ' ');
  EXPECT_TRUE(ParseRange("   " + longest, &r));  // 82 characters after the leading spaces
  EXPECT_FALSE(ParseRange(longest + " ", &r));
}

struct Written {
  uint32_t ms, offset;
  uint8_t value;
  bool operator==(const Written&) const = default;
};

std::vector<Written> Sequence(DacKind kind, int channel, int code) {
  plat::ManualClock clock(100);
  std::vector<Written> out;
  WriteDac(kind, channel, code, [&](uint32_t offset, uint8_t v) { out.push_back({clock.NowMs() - 100, offset, v}); },
           clock);
  return out;
}

TEST(WriteDac, TwoRegistersHighNibbleThenLowByte) {
  EXPECT_EQ(Sequence(DacKind::TwoRegisters, 0, 2048), (std::vector<Written>{{0, 0, 0x08}, {0, 1, 0x00}}));
  EXPECT_EQ(Sequence(DacKind::TwoRegisters, 1, 0xABC), (std::vector<Written>{{0, 2, 0x0A}, {0, 3, 0xBC}}));
}

TEST(WriteDac, NibbleCommandsEachHeldTwoMillisecondsThenStrobedAndThreeMore) {
  EXPECT_EQ(Sequence(DacKind::NibbleCommands, 0, 4095),
            (std::vector<Written>{{0, 0, 0x4F}, {2, 1, 0}, {5, 0, 0x5F}, {7, 1, 0},
                                  {10, 0, 0x6F}, {12, 1, 0}, {15, 0, 0x70}, {17, 1, 0}}));
  std::vector<Written> second = Sequence(DacKind::NibbleCommands, 1, 0x123);
  ASSERT_EQ(second.size(), 8u);
  EXPECT_EQ(std::make_tuple(second[0].offset, second[0].value), std::make_tuple(2u, uint8_t{0x43}));
  EXPECT_EQ(std::make_tuple(second[2].offset, second[2].value), std::make_tuple(2u, uint8_t{0x52}));
  EXPECT_EQ(std::make_tuple(second[4].offset, second[4].value), std::make_tuple(2u, uint8_t{0x61}));
  EXPECT_EQ(std::make_tuple(second[7].offset, second[7].value), std::make_tuple(3u, uint8_t{0}));
}

// Board opening on a simulated card of this test program.
class Board : public ::testing::Test {
 protected:
  static std::string Card() { return "unit-anaout-" + std::to_string(getpid()); }
  static void SetUpTestSuite() { setenv("QR_PORTIO", ("sim:" + Card()).c_str(), 1); }
  static void TearDownTestSuite() { portio::SimCard::Remove(Card()); }
};

TEST_F(Board, AddressRulesOfEachCard) {
  struct Case {
    const BoardRules* rules;
    const char* parameter;
    const char* error;  // null: opened
    const char* after;
  } cases[] = {
      {&kAnaout2Rules, "", nullptr, "2C0"},
      {&kAnaout2Rules, "3f0", nullptr, "3F0"},
      {&kAnaout2Rules, "3F8", "Invalid Board Adress (200..3F0)", "3F8"},
      {&kAnaout2Rules, "1FF", "Invalid Board Adress (200..3F0)", "1FF"},
      {&kAnaout2Rules, "0x2C0", "Invalid Board Adress (200..3F0)", "0X2C0"},
      {&kAnaout8Rules, "", "Adresse de carte non sp\xE9" "cifi\xE9" "e!", ""},
      {&kAnaout8Rules, "3F8", nullptr, "3F8"},
      {&kAnaout8Rules, "2 c0", nullptr, "2 C0"},
      {&kAnaout8Rules, "3FC", "Adresse de carte incorrecte (200..3F8)", "3FC"},
      {&kAnaout8Rules, "200", nullptr, "200"},
  };
  for (const auto& c : cases) {
    std::string parameter = c.parameter;
    BoardOpening open = OpenBoard(&parameter, *c.rules);
    EXPECT_EQ(parameter, c.after);
    if (c.error) {
      EXPECT_EQ(open.error, c.error) << c.parameter;
      EXPECT_EQ(open.handle, -1);
    } else {
      EXPECT_GE(open.handle, 0) << c.parameter << ": " << open.error;
      ReleaseIO(open.handle);
    }
  }
}

TEST_F(Board, PortsHeldElsewhereAreRefusedWithThePrefixAndTheReason) {
  int held = -1;
  char reason[kPortioReasonSize];
  ASSERT_TRUE(RequestIO(0x302, 1, held, reason));
  std::string parameter = "300";
  BoardOpening open = OpenBoard(&parameter, kAnaout2Rules);
  EXPECT_EQ(open.handle, -1);
  EXPECT_EQ(open.error, "PORTIO.DLL : I/O request denied\r\nport 0x302 is already granted to process " +
                            std::to_string(getpid()));
  open = OpenBoard(&parameter, kAnaout8Rules);
  EXPECT_EQ(open.error.rfind("PORTIO.DLL : Requ\xEA" "te d'entr\xE9" "es/sorties refus\xE9" "e\r\nport 0x302", 0), 0u);
  ReleaseIO(held);
}

}  // namespace
}  // namespace anaout
