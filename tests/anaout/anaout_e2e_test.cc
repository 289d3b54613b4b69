// Anaout2 and Anaout8 as real processes writing to a simulated card.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "hw/portio/raw_ports.h"
#include "tests/anaout/board_fixture.h"

namespace anaout_test {

using chanmgr_testing::Text;
namespace {

using boardtest::WaitUntil;
using boardtest::Write;
using W = std::vector<Write>;

class AnaoutTest : public boardtest::BoardFixture {
 protected:
  // A refused start: exit code 1 with the message in the journal.
  void Refused(const std::string& program, const std::string& parameter, const std::string& message) {
    size_t d = Start(parameter, "", QR_BIN_DIR "/" + program);
    EXPECT_EQ(ExitCode(d), 1) << program << " " << parameter;
    EXPECT_TRUE(JournalHas(message)) << program << " '" << parameter << "': " << Journal();
  }
  // Posts a channel's parameter text and waits until the driver acknowledged it.
  void Acknowledged(const char* channel, const char* params) {
    int id = SearchV(channel);
    ASSERT_TRUE(PostParamsV(id, params));
    EXPECT_TRUE(WaitUntil([&] { return !NewParamsV(id); })) << params;
  }
};

TEST_F(AnaoutTest, Anaout2DefaultsTo2C0AndWritesHighNibbleThenLowByte) {
  size_t d = 0;
  int module = Running("Anaout2", "", &d);
  ASSERT_GE(module, 0);
  EXPECT_EQ(Text("Anaout2"), "2C0");
  EXPECT_EQ(WritesOnce(4), (W{{0x2C0, 0}, {0x2C1, 0}, {0x2C2, 0}, {0x2C3, 0}}));  // both outputs at code 0

  Set("Ana2.S1", 2.5f);  // 2047.5 + 0.5
  EXPECT_EQ(WritesFrom(4, 2), (W{{0x2C0, 0x08}, {0x2C1, 0x00}}));
  Set("Ana2.S1", 7);  // clamped to 5
  EXPECT_EQ(WritesFrom(6, 2), (W{{0x2C0, 0x0F}, {0x2C1, 0xFF}}));
  Set("Ana2.S1", -1);  // clamped to 0
  EXPECT_EQ(WritesFrom(8, 2), (W{{0x2C0, 0x00}, {0x2C1, 0x00}}));
  Set("Ana2.S2", 1.25f);  // 1023.75 + 0.5
  EXPECT_EQ(WritesFrom(10, 2), (W{{0x2C2, 0x04}, {0x2C3, 0x00}}));

  EXPECT_TRUE(ShowsItsWindow(module));
  EXPECT_EQ(Quit(module, d), 0);
  EXPECT_EQ(WritesFrom(12, 4), (W{{0x2C0, 0}, {0x2C1, 0}, {0x2C2, 0}, {0x2C3, 0}}));
  EXPECT_EQ(WriteCount(), 16u);
}

// The log as cardsim prints it: milliseconds since the first write and the write.
std::vector<std::pair<uint64_t, Write>> ParseWrites(const std::string& text) {
  std::vector<std::pair<uint64_t, Write>> writes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    unsigned long long ms = 0;
    unsigned port = 0, value = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "%llu 0x%3x 0x%2x", &ms, &port, &value), 3) << line;
    EXPECT_EQ(line.size(), std::to_string(ms).size() + 11) << line;
    writes.push_back({ms, {port, static_cast<uint8_t>(value)}});
  }
  return writes;
}

TEST_F(AnaoutTest, Anaout8SendsFourNibbleCommandsEachHeldThenStrobed) {
  size_t d = 0;
  int module = Running("Anaout8", "300", &d);
  ASSERT_GE(module, 0);
  W zero{{0x300, 0x40}, {0x301, 0}, {0x300, 0x50}, {0x301, 0},
         {0x300, 0x60}, {0x301, 0}, {0x300, 0x70}, {0x301, 0}};
  ASSERT_EQ(WritesOnce(16).size(), 16u);
  EXPECT_EQ(WritesFrom(0, 8), zero);

  Set("Ana8.S1", 10);
  W full{{0x300, 0x4F}, {0x301, 0}, {0x300, 0x5F}, {0x301, 0},
         {0x300, 0x6F}, {0x301, 0}, {0x300, 0x70}, {0x301, 0}};
  EXPECT_EQ(WritesFrom(16, 8), full);
  auto logged = ParseWrites(Cardsim("writes"));
  ASSERT_EQ(logged.size(), 24u);
  std::ostringstream pauses;
  for (size_t i = 16; i < 24; ++i) {
    EXPECT_EQ(logged[i].second, full[i - 16]);
    if (i == 16) continue;
    uint64_t gap = logged[i].first - logged[i - 1].first;
    pauses << gap << " ";
    // a command is held at least 2 ms before its strobe, a strobe at least 3 ms before the next
    EXPECT_GE(gap, i % 2 ? 2u : 3u) << "write " << i;
  }
  std::printf("pauses after each write (ms): %s\n", pauses.str().c_str());

  Set("Ana8.S2", 5);  // 2047.5 + 0.5 = 0x800 on the second channel
  W half{{0x302, 0x40}, {0x303, 0}, {0x302, 0x50}, {0x303, 0},
         {0x302, 0x68}, {0x303, 0}, {0x302, 0x70}, {0x303, 0}};
  EXPECT_EQ(WritesFrom(24, 8), half);
  EXPECT_EQ(Quit(module, d), 0);
  EXPECT_EQ(WriteCount(), 48u);
}

TEST_F(AnaoutTest, ChannelParametersSetTheRangeUntilAnUnknownKey) {
  size_t d = 0;
  ASSERT_GE(Running("Anaout2", "2C0", &d), 0);
  WritesOnce(4);
  Acknowledged("Ana2.S1", "min=4, max=20");
  Set("Ana2.S1", 12);
  EXPECT_EQ(WritesFrom(4, 2), (W{{0x2C0, 0x08}, {0x2C1, 0x00}}));
  Acknowledged("Ana2.S1", "MIN = -10,max=10");
  Set("Ana2.S1", 10);
  EXPECT_EQ(WritesFrom(6, 2), (W{{0x2C0, 0x0F}, {0x2C1, 0xFF}}));

  int s2 = SearchV("Ana2.S2");
  ASSERT_TRUE(PostParamsV(s2, "min=1,span=3"));
  // Channel 0's parameters are offered before channel 1's in a cycle: two acknowledgements of
  // channel 0 posted after it mean channel 1's text was offered at least once.
  Acknowledged("Ana2.S1", "min=-10");
  Acknowledged("Ana2.S1", "max=10");
  EXPECT_TRUE(NewParamsV(s2));  // refused, offered again
  Set("Ana2.S2", 3);            // min = 1 applied: (3 - 1) / 4 of the scale
  EXPECT_EQ(WritesFrom(8, 2), (W{{0x2C2, 0x08}, {0x2C3, 0x00}}));
  ASSERT_TRUE(PostParamsV(s2, "gain=2"));
  Acknowledged("Ana2.S1", "min=-10");
  Acknowledged("Ana2.S1", "max=10");
  EXPECT_TRUE(NewParamsV(s2));
  Set("Ana2.S2", 3);  // the range stays 1 to 5
  EXPECT_EQ(WritesFrom(10, 2), (W{{0x2C2, 0x08}, {0x2C3, 0x00}}));
}

TEST_F(AnaoutTest, AddressesAreHexadecimalWithinEachProgramsRange) {
  const std::string invalid2 = "Invalid Board Adress (200..3F0)";
  const std::string invalid8 = "Adresse de carte incorrecte (200..3F8)";
  Refused("Anaout2", "3F8", invalid2);
  Refused("Anaout2", "1FF", invalid2);
  Refused("Anaout2", "0x2C0", invalid2);
  Refused("Anaout8", "1FF", invalid8);
  Refused("Anaout8", "0x2C0", invalid8);
  Refused("Anaout8", "",
          "Adresse de carte non sp\xE9"
          "cifi\xE9"
          "e!");
  struct Accepted {
    const char* program;
    const char* parameter;
    const char* shown;
    uint32_t port;
  } accepted[] = {{"Anaout2", "3F0", "3F0", 0x3F0},
                  {"Anaout8", "3F0", "3F0", 0x3F0},
                  {"Anaout8", "3F8", "3F8", 0x3F8},
                  {"Anaout2", "2c0", "2C0", 0x2C0},
                  {"Anaout8", "2 C0", "2 C0", 0x2C0}};
  for (const auto& a : accepted) {
    size_t d = 0, before = WriteCount();
    int module = Running(a.program, a.parameter, &d);
    ASSERT_GE(module, 0) << a.program << " " << a.parameter;
    EXPECT_EQ(Text(a.program), a.shown);
    EXPECT_EQ(Quit(module, d), 0);
    ASSERT_GT(WriteCount(), before);
    EXPECT_EQ(sim_->Writes()[before].port, a.port) << a.program << " " << a.parameter;
  }
}

TEST_F(AnaoutTest, ASecondDriverOnTheSameCardIsRefusedUntilTheFirstQuits) {
  size_t first = 0;
  int module = Running("Anaout2", "300", &first);
  ASSERT_GE(module, 0);
  Refused("Anaout8", "302",
          "PORTIO.DLL : Requ\xEA"
          "te d'entr\xE9"
          "es/sorties refus\xE9"
          "e\r\nport 0x302 is already granted to process " +
              std::to_string(drivers_[first].Pid()));
  Refused("Anaout2", "300", "PORTIO.DLL : I/O request denied\r\nport 0x300 is already granted");
  EXPECT_EQ(Quit(module, first), 0);
  size_t second = 0;
  int next = Running("Anaout8", "302", &second);
  EXPECT_GE(next, 0);
  EXPECT_EQ(Quit(next, second), 0);
}

TEST_F(AnaoutTest, AKilledDriverLeavesItsCardFree) {
  size_t d = 0;
  ASSERT_GE(Running("Anaout2", "300", &d), 0);
  drivers_[d].Kill();
  size_t next = 0;
  int module = Running("Anaout2", "300", &next);
  EXPECT_GE(module, 0);
}

// Without QR_PORTIO the machine's ports are asked for; tried only where they cannot be granted.
TEST_F(AnaoutTest, TheMachinesPortsRefusedGiveTheSystemsReason) {
  if (portio::MayReachPorts()) GTEST_SKIP() << "this process may reach the machine's ports: not tried";
  unsetenv("QR_PORTIO");
  Refused("Anaout2", "300", "PORTIO.DLL : I/O request denied\r\n");
  Refused("Anaout8", "300",
          "PORTIO.DLL : Requ\xEA"
          "te d'entr\xE9"
          "es/sorties refus\xE9"
          "e\r\n");
}

}  // namespace
}  // namespace anaout_test
