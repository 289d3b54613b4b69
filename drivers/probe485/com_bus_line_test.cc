#include "drivers/probe485/com_bus_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/pty_line.h"

namespace probe485 {
namespace {

BusSettings On(const std::string& mode) {
  BusSettings s;
  s.mode = mode;
  s.readIntervalTimeout = 20;
  s.readTotalTimeoutConstant = 200;
  return s;
}

uint32_t Speed(const plat::testing::PtyLine& line) {
  uint32_t rate = 0;
  EXPECT_TRUE(line.LineSpeed(&rate));
  return rate;
}

struct ModeCase {
  int port;
  const char* mode;
};

class BusModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(BusModes, OpenTheDeviceNamespacePortAtTheModesSpeed) {
  plat::testing::MappedPtyLine line({GetParam().port});
  std::vector<bool> reports;
  ComBusLine bus(On(GetParam().mode), [&](bool opened) { reports.push_back(opened); });
  ASSERT_TRUE(bus.Open());
  EXPECT_EQ(reports, std::vector<bool>{true});
  EXPECT_EQ(Speed(line), 19200u);
  EXPECT_TRUE(bus.ClearError());
}

INSTANTIATE_TEST_SUITE_P(Modes, BusModes,
                         ::testing::Values(ModeCase{3, "COM3:19200,N,8,1"},
                                           ModeCase{1, "COM1: baud=19200 parity=n data=8 stop=1"},
                                           ModeCase{12, "COM12:19,N,8,1"}));

TEST(ComBusLine, ARequestGoesOutAndTheAnswerIsReadByTheTimeOuts) {
  plat::testing::MappedPtyLine line({2});
  ComBusLine bus(On("COM2:19200,N,8,1"), nullptr);
  ASSERT_TRUE(bus.Open());
  bus.PurgeInput();
  ASSERT_TRUE(bus.Write("SEND 07\r\n"));
  bus.WaitSent();
  EXPECT_EQ(line.ReadUntil("\r\n", 5000), "SEND 07\r\n");
  line.Write("RH= 45.3 %RH T= 22.1 'C\r\n");
  EXPECT_EQ(bus.Read(99), "RH= 45.3 %RH T= 22.1 'C\r\n");
  EXPECT_EQ(bus.Read(99), "");  // nothing more: ended by the total time-out
}

TEST(ComBusLine, AReadTakesAtMostItsSize) {
  plat::testing::MappedPtyLine line({2});
  ComBusLine bus(On("COM2:19200,N,8,1"), nullptr);
  ASSERT_TRUE(bus.Open());
  line.Write(std::string(150, 'x'));
  EXPECT_EQ(bus.Read(99).size(), 99u);
}

TEST(ComBusLine, APortThatWentAwayReportsAndOpensAgainOnceBack) {
  plat::testing::MappedPtyLine line({2});
  std::vector<bool> reports;
  ComBusLine bus(On("COM2:19200,N,8,1"), [&](bool opened) { reports.push_back(opened); });
  ASSERT_TRUE(bus.Open());
  line.Hangup();
  EXPECT_FALSE(bus.ClearError());
  EXPECT_FALSE(bus.Open());
  EXPECT_FALSE(bus.IsOpen());
  ASSERT_TRUE(line.Restore());
  EXPECT_TRUE(bus.Open());
  EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));
}

TEST(ComBusLine, APortMappedToNothingDoesNotOpen) {
  plat::testing::MappedPtyLine line({2});
  std::vector<bool> reports;
  ComBusLine bus(On("COM4:19200,N,8,1"), [&](bool opened) { reports.push_back(opened); });
  EXPECT_FALSE(bus.Open());
  EXPECT_EQ(reports, std::vector<bool>{false});
  EXPECT_FALSE(bus.ClearError());
  EXPECT_EQ(bus.Read(99), "");
}

TEST(ComBusLine, TheBlockTogglesRtsAndKeepsDtrOff) {
  plat::Dcb dcb;
  dcb.abortOnError = true;
  AdjustBusDcb(&dcb);
  EXPECT_EQ(dcb.rtsControl, plat::RtsControl::Toggle);
  EXPECT_EQ(dcb.dtrControl, plat::DtrControl::Disable);
  EXPECT_FALSE(dcb.abortOnError);
  plat::CommTimeouts t = BusTimeouts(On("COM1:19200,N,8,1"));
  EXPECT_EQ(t.readIntervalTimeout, 20u);
  EXPECT_EQ(t.readTotalTimeoutConstant, 200u);
  EXPECT_EQ(t.readTotalTimeoutMultiplier + t.writeTotalTimeoutConstant + t.writeTotalTimeoutMultiplier, 0u);
}

}  // namespace
}  // namespace probe485
