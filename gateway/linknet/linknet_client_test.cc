// Linknet's link to a fake server, on a private variable manager and in virtual time: the list at
// start, the polls on the network tick with their reconnect attempts, and the set requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chanmgr/testing/private_instance.h"
#include "chanmgr/testing/variables.h"
#include "gateway/linknet/linknet.h"
#include "gateway/protocol.h"
#include "gateway/testing/fake_link.h"
#include "platform/thread_queue.h"

namespace linknet {
namespace {

using chanmgr_testing::Value;

using gateway_testing::FakeConnector;
using gateway_testing::FakeServer;
using gateway_testing::Record;

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    ASSERT_TRUE(plat::EnsureMessageQueue());
    server_->list = {Record("Temper_V", kTypeNumeric, 21.5f), Record("WarningMsg", kTypeText, 0, "Aok")};
  }
  Client::Start Connect(plat::PipeError* why = nullptr) {
    plat::PipeError e = plat::PipeError::None;
    return client_.Connect(why ? why : &e);
  }
  // The message loop's part: every change notification waiting goes to the server.
  void ForwardNotified() {
    plat::Msg m{};
    while (plat::PeekMessage(&m, true))
      if (m.message == kMsgChange) client_.Forward(int(m.wParam));
  }

  chanmgr_testing::PrivateInstance instance_{chanmgr_testing::InstanceOptions{.maxVar = 64}};
  FakeConnector net_;
  std::shared_ptr<FakeServer> server_ = net_.Add("PC12");
  plat::ManualClock clock_;
  Client client_{"PC12", net_, clock_, plat::GetCurrentThreadId()};
};

TEST_F(ClientTest, ConnectListsOnceAndSaysWhyItCouldNot) {
  EXPECT_EQ(Connect(), Client::Start::Up);
  EXPECT_EQ(server_->lists, 1);
  EXPECT_EQ(Value("Temper_V"), 21.5f);

  struct Case {
    const char* remote;
    bool up, failList;
    plat::PipeError refusal;
    Client::Start start;
    plat::PipeError why;
  } cases[] = {
      {"PC13", false, false, plat::PipeError::FileNotFound, Client::Start::NoPipe,
       plat::PipeError::FileNotFound},
      {"PC13", false, false, plat::PipeError::LogonFailure, Client::Start::NoPipe,
       plat::PipeError::LogonFailure},
      {"PC13", true, true, plat::PipeError::None, Client::Start::NoResponse, plat::PipeError::None},
      {"PC99", true, false, plat::PipeError::None, Client::Start::NoPipe, plat::PipeError::BadNetPath},
  };
  for (const Case& c : cases) {
    FakeConnector net;
    std::shared_ptr<FakeServer> s = net.Add("PC13");
    s->up = c.up;
    s->failList = c.failList;
    s->refusal = c.refusal;
    Client client(c.remote, net, clock_, plat::GetCurrentThreadId());
    plat::PipeError why = plat::PipeError::InvalidFunction;
    EXPECT_EQ(client.Connect(&why), c.start) << int(c.refusal);
    EXPECT_EQ(why, c.why) << int(c.refusal);
  }
}

TEST_F(ClientTest, EverySecondTickPollsAndAppliesTheChanges) {
  ASSERT_EQ(Connect(), Client::Start::Up);
  server_->changes.push_back({Record("Temper_V", kTypeNumeric, 30)});
  EXPECT_TRUE(client_.Tick());
  EXPECT_EQ(server_->polls, 0);
  EXPECT_TRUE(client_.Tick());
  EXPECT_EQ(server_->polls, 1);
  EXPECT_EQ(Value("Temper_V"), 30);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(client_.Tick());
  EXPECT_EQ(server_->polls, 3);
  EXPECT_EQ(clock_.NowMs(), 0u);
}

TEST_F(ClientTest, AFailedPollReopensTheLinkAfterAPauseUntilItAnswers) {
  ASSERT_EQ(Connect(), Client::Start::Up);
  server_->failChanges = 20;
  server_->changes.push_back({Record("Temper_V", kTypeNumeric, 30)});
  EXPECT_TRUE(client_.PollChanges());
  EXPECT_EQ(server_->polls, 21);
  EXPECT_EQ(net_.opened.size(), 1u + 20u);
  EXPECT_EQ(clock_.NowMs(), 20 * kRetryPauseMs);
  EXPECT_EQ(Value("Temper_V"), 30);
}

TEST_F(ClientTest, TheLinkIsLostAfterTwentyOneFailedAttemptsAndNothingIsSentAfter) {
  ASSERT_EQ(Connect(), Client::Start::Up);
  server_->failChanges = 1000;
  EXPECT_FALSE(client_.Tick() && client_.Tick());
  EXPECT_EQ(server_->polls, kPollAttempts);
  EXPECT_EQ(net_.opened.size(), size_t(kPollAttempts));
  EXPECT_EQ(clock_.NowMs(), (kPollAttempts - 1) * kRetryPauseMs);
  float v = 40;
  ASSERT_TRUE(SetV(SearchV("Temper_V"), &v, true, 0, 0));
  ForwardNotified();
  EXPECT_TRUE(server_->sets.empty());
}

TEST_F(ClientTest, AServerThatCannotBeReopenedCountsEveryAttempt) {
  ASSERT_EQ(Connect(), Client::Start::Up);
  server_->up = false;
  EXPECT_FALSE(client_.PollChanges());
  EXPECT_EQ(server_->polls, 1);
  EXPECT_EQ(net_.opened.size(), size_t(kPollAttempts));
  EXPECT_EQ(clock_.NowMs(), (kPollAttempts - 1) * kRetryPauseMs);
}

TEST_F(ClientTest, LocalChangesGoAsSetRequestsAndReceivedOnesNeverComeBack) {
  ASSERT_EQ(Connect(), Client::Start::Up);
  server_->changes.push_back({Record("Temper_V", kTypeNumeric, 30), Record("New_V", kTypeNumeric, 2)});
  ASSERT_TRUE(client_.PollChanges());
  ForwardNotified();
  EXPECT_TRUE(server_->sets.empty());
  float v = 40;
  ASSERT_TRUE(SetV(SearchV("Temper_V"), &v, true, 0, 0));
  ASSERT_TRUE(SetV(SearchV("WarningMsg"), "door open", true, 0, 0));
  ASSERT_TRUE(SetV(SearchV("New_V"), &v, true, 0, 0));
  ForwardNotified();
  EXPECT_EQ(server_->sets, (std::vector<std::string>{"V_Temper_V=40,1,0,0", "V_WarningMsg=\"door open\"",
                                                     "V_New_V=40,1,0,0"}));
  // A server that refuses the set drops it: it is not sent again.
  server_->up = false;
  ASSERT_TRUE(SetV(SearchV("Temper_V"), &v, true, 0, 0));
  ForwardNotified();
  server_->up = true;
  ForwardNotified();
  EXPECT_EQ(server_->sets.size(), 3u);
}

}  // namespace
}  // namespace linknet
