// Digiport as a real process on a simulated card.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/anaout/board_fixture.h"

namespace digiport_test {

using chanmgr_testing::Value;
namespace {

using boardtest::WaitUntil;
using boardtest::Write;
using W = std::vector<Write>;

class DigiportTest : public boardtest::BoardFixture {
 protected:
  bool Inputs(const std::vector<int>& on) {
    for (int i = 1; i <= 16; ++i) {
      int state = 0;
      float want = std::find(on.begin(), on.end(), i) != on.end() ? 1.0f : 0.0f;
      if (Value(("Dig32_E" + std::to_string(i)).c_str(), &state) != want || state != 1) return false;
    }
    return true;
  }
};

TEST_F(DigiportTest, OutputsAreWrittenAtOnceAsWholeBytesAndOffAtStartAndEnd) {
  size_t d = 0;
  int module = Running("Digiport", "300", &d);
  ASSERT_GE(module, 0);
  EXPECT_EQ(WritesOnce(2), (W{{0x300, 0}, {0x302, 0}}));
  Set("Dig32_S9", 1);
  EXPECT_EQ(WritesFrom(2, 1), (W{{0x302, 0x01}}));
  Set("Dig32_S16", 0.5f);  // any value other than 0 sets
  EXPECT_EQ(WritesFrom(3, 1), (W{{0x302, 0x81}}));
  Set("Dig32_S1", 1);
  EXPECT_EQ(WritesFrom(4, 1), (W{{0x300, 0x01}}));
  Set("Dig32_S9", 0);
  EXPECT_EQ(WritesFrom(5, 1), (W{{0x302, 0x80}}));
  EXPECT_TRUE(
      WaitUntil([&] { return Cardsim("show").find("0x301 written -- input 0x00\n") != std::string::npos; }));
  EXPECT_EQ(Cardsim("show"),
            "0x300 written 0x01 input 0x00\n0x301 written -- input 0x00\n"
            "0x302 written 0x80 input 0x00\n0x303 written -- input 0x00\n");
  EXPECT_TRUE(ShowsItsWindow(module));
  EXPECT_EQ(Quit(module, d), 0);
  EXPECT_EQ(WritesFrom(6, 2), (W{{0x300, 0}, {0x302, 0}}));
  EXPECT_EQ(WriteCount(), 8u);
}

TEST_F(DigiportTest, InputsArePublishedEveryCycle) {
  ASSERT_GE(Running("Digiport", "3F8"), 0);
  EXPECT_TRUE(WaitUntil([&] { return Inputs({}); }));
  EXPECT_EQ(Cardsim("set-input 0x3f9 0x05"), "");
  EXPECT_TRUE(WaitUntil([&] { return Inputs({1, 3}); }));
  sim_->SetInput(0x3FB, 0x80);
  EXPECT_TRUE(WaitUntil([&] { return Inputs({1, 3, 16}); }));

  // Published again each cycle though unchanged: someone else's write is overwritten.
  float stray = 0;
  ASSERT_TRUE(SetV(SearchV("Dig32_E1"), &stray, false, 0, 0));
  EXPECT_TRUE(WaitUntil([&] { return Inputs({1, 3, 16}); }));
  EXPECT_EQ(WriteCount(), 2u);  // reading writes nothing
}

TEST_F(DigiportTest, AddressIsRequiredAndWithin200To3F8) {
  const std::string invalid = "Adresse de carte incorrecte (200..3F8)";
  struct Case {
    const char* parameter;
    std::string message;
  } cases[] = {{"3FC", invalid},
               {"1F0", invalid},
               {"0x300", invalid},
               {"",
                "Adresse de carte non sp\xE9"
                "cifi\xE9"
                "e!"}};
  for (const auto& c : cases) {
    size_t d = Start(c.parameter);
    EXPECT_EQ(ExitCode(d), 1) << c.parameter;
    EXPECT_TRUE(JournalHas(c.message)) << c.parameter;
  }
  EXPECT_EQ(WriteCount(), 0u);
}

TEST_F(DigiportTest, ThePortsAreReleasedAtQuitForTheNextDriver) {
  size_t first = 0;
  int module = Running("Digiport", "300", &first);
  ASSERT_GE(module, 0);
  size_t refused = Start("303");
  EXPECT_EQ(ExitCode(refused), 1);
  EXPECT_TRUE(
      JournalHas("PORTIO.DLL : Requ\xEA"
                 "te d'entr\xE9"
                 "es/sorties refus\xE9"
                 "e\r\nport 0x303 is already granted"))
      << Journal();
  EXPECT_EQ(Quit(module, first), 0);
  size_t second = 0;
  int next = Running("Digiport", "303", &second);
  ASSERT_GE(next, 0);
  EXPECT_EQ(Quit(next, second), 0);
}

}  // namespace
}  // namespace digiport_test
