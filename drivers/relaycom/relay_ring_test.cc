#include "drivers/relaycom/relay_ring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/relaycom/relay_settings.h"
#include "platform/profile.h"
#include "platform/test_temp_dir.h"

namespace relaycom {
namespace {

class RelayRingTest : public ::testing::Test {
 protected:
  // A ring of n channels, channel i asking "Q<i>" and expecting "V<i>=%%".
  void Configure(int n, RelayTiming timing = {}) {
    ring = std::make_unique<RelayRing>(n, timing, [this](const std::string& r) { sent.push_back(r); });
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(ring->ApplyParams(i, "Q" + std::to_string(i) + "\\\\V" + std::to_string(i) + "=%%"));
  }
  int32_t State(int channel) {
    float v = 0;
    return ring->Read(channel, &v);
  }
  std::vector<std::string> sent;
  std::unique_ptr<RelayRing> ring;
};

TEST_F(RelayRingTest, NothingIsSentBeforeEveryChannelHasItsParameters) {
  ring = std::make_unique<RelayRing>(3, RelayTiming{}, [this](const std::string& r) { sent.push_back(r); });
  EXPECT_TRUE(ring->ApplyParams(0, "Q0\\\\V0=%%"));
  EXPECT_FALSE(ring->ApplyParams(1, "Q1\\V1=%%"));
  EXPECT_TRUE(ring->ApplyParams(2, "Q2\\\\V2=%%"));
  ring->Reply("V0=1");
  ring->Tick();
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(ring->Polling());
  EXPECT_TRUE(ring->ApplyParams(1, "Q1\\\\V1=%%"));
  EXPECT_EQ(sent, std::vector<std::string>{"Q0"});
}

TEST_F(RelayRingTest, MatchingRepliesGoRoundTheRing) {
  Configure(2);
  ring->Reply("V0=1.5");
  ring->Reply("V1=2.5");
  EXPECT_EQ(sent, (std::vector<std::string>{"Q0", "Q1", "Q0"}));
  float v = 0;
  EXPECT_EQ(ring->Read(0, &v), 1);
  EXPECT_FLOAT_EQ(v, 1.5f);
  EXPECT_EQ(ring->Read(1, &v), 1);
  EXPECT_FLOAT_EQ(v, 2.5f);
}

TEST_F(RelayRingTest, TheFifthBadReplyInARowPutsTheChannelInError) {
  Configure(2);
  for (int i = 0; i < 4; ++i) ring->Reply("garbage");
  EXPECT_EQ(ring->Current(), 0);
  EXPECT_EQ(ring->Channel(0).errors, 4);
  ring->Reply("garbage");
  EXPECT_EQ(State(0), -1);
  EXPECT_EQ(ring->Channel(0).errors, 0);
  EXPECT_EQ(ring->Current(), 1);
  EXPECT_EQ(sent, (std::vector<std::string>{"Q0", "Q0", "Q0", "Q0", "Q0", "Q1"}));
}

TEST_F(RelayRingTest, AChannelInErrorIsPassedOverCountRetryTimesThenPolledAgain) {
  RelayTiming t;
  t.countRetry = 100;
  Configure(2, t);
  for (int i = 0; i < 5; ++i) ring->Reply("bad");  // channel 0 in error, channel 1 asked
  ASSERT_EQ(State(0), -1);
  sent.clear();
  for (int turn = 0; turn < 100; ++turn) ring->Reply("V1=1");
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "Q0"), 0);
  EXPECT_EQ(ring->Channel(0).retry, 100);
  ring->Reply("V1=1");
  EXPECT_EQ(sent.back(), "Q0");  // its 101st turn
  ring->Reply("V0=3");
  EXPECT_EQ(State(0), 1);
}

TEST_F(RelayRingTest, ASilentLineGivesUpOneChannelPerCycleAfterTheTimeOut) {
  RelayTiming t;
  t.timeOutReply = 4;
  Configure(3, t);
  for (int cycle = 0; cycle < 5; ++cycle) ring->Tick();
  EXPECT_EQ(State(0), 0);  // counts 0 to 4 are within the time-out
  ring->Tick();
  EXPECT_EQ(State(0), -1);
  EXPECT_EQ(ring->Current(), 1);
  ring->Tick();
  EXPECT_EQ(State(1), -1);
  ring->Tick();
  EXPECT_EQ(State(2), -1);
  // Every channel in error, none due: the ring stays on the last one and asks it again.
  EXPECT_EQ(sent, (std::vector<std::string>{"Q0", "Q1", "Q2", "Q2"}));
}

TEST_F(RelayRingTest, EveryChannelInErrorAndNoneDueStaysWhereItBegan) {
  RelayTiming t;
  t.timeOutReply = 0;
  Configure(2, t);
  for (int cycle = 0; cycle < 4; ++cycle) ring->Tick();  // both in error now
  int at = ring->Current();
  ring->Tick();
  EXPECT_EQ(ring->Current(), at);
}

TEST_F(RelayRingTest, PausePerRequest) {
  RelayTiming t;
  t.speedRequest = 500;
  Configure(8, t);
  EXPECT_EQ(ring->PauseMs(), 62u);
}

TEST(RelaySettingsTest, AMissingOrNegativeKeyBringsBackAllFourDefaults) {
  plat::testing::TempDir dir;
  std::string path = RelayConfigPath(dir.path() + "/");
  EXPECT_EQ(path, dir.path() + "/QR_RELAYCOM.INF");
  dir.Write("QR_RELAYCOM.INF", "[Config]\nTimeOutReply=9\nMaxErrTrame=1\nCountRetry=-2\nSpeedRequest=100\n");
  RelayTiming t = ReadRelayTiming(path);
  EXPECT_EQ(t.timeOutReply, 4);
  EXPECT_EQ(t.speedRequest, 500);
  EXPECT_EQ(plat::GetProfileString(path, "Config", "CountRetry", ""), "100");
  EXPECT_EQ(plat::GetProfileString(path, "Config", "TimeOutReply", ""), "4");
  dir.Write("QR_RELAYCOM.INF", "[Config]\nTimeOutReply=9\nMaxErrTrame=1\nCountRetry=2\nSpeedRequest=100\n");
  t = ReadRelayTiming(path);
  EXPECT_EQ(t.timeOutReply, 9);
  EXPECT_EQ(t.maxErrTrame, 1);
  EXPECT_EQ(t.countRetry, 2);
  EXPECT_EQ(t.speedRequest, 100);
}

}  // namespace
}  // namespace relaycom
