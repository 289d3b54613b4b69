// chanmgrd as a process: its events tick at their periods and fail once it ends; a second
// manager on the same instance is refused.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/named_event.h"
#include "tests/chanmgr/child_process.h"

namespace {

using chanmgr_testing::InstanceOptions;
using chanmgr_testing::PrivateInstance;
using Clock = std::chrono::steady_clock;

int SignalsWithin(plat::NamedEvent& e, int ms) {
  int n = 0;
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (e.Wait(50) == plat::WaitResult::Signaled) ++n;
  }
  return n;
}

TEST(Manager, EventsTickAtTheirPeriodsAndFailWhenItEnds) {
  PrivateInstance instance(InstanceOptions{.period500 = 100, .period501 = 200, .period100 = 20});
  ASSERT_TRUE(instance.Ready());
  char name[40];
  plat::NamedEvent cycle = plat::NamedEvent::Open(GetEventString(500, name));
  plat::NamedEvent net = plat::NamedEvent::Open(GetEventString(501, name));
  ASSERT_TRUE(cycle.Valid());
  ASSERT_TRUE(net.Valid());
  int cycles = SignalsWithin(cycle, 1000);
  int ticks = SignalsWithin(net, 1000);
  // Loose bounds: the periods are set, not measured (a loaded machine delays ticks).
  EXPECT_GE(cycles, 4);
  EXPECT_LE(cycles, 13);
  EXPECT_GE(ticks, 2);
  EXPECT_LE(ticks, 7);
  EXPECT_EQ(instance.Stop(), 0);
  EXPECT_EQ(cycle.Wait(1000), plat::WaitResult::Failed);
  EXPECT_FALSE(plat::NamedEvent::Open(GetEventString(100, name)).Valid());
  EXPECT_EQ(GetMAXVAR(), 0) << "the table closed with it";
}

TEST(Manager, ASecondManagerOnTheSameInstanceIsRefused) {
  PrivateInstance instance;
  ASSERT_TRUE(instance.Ready());
  int id = CreateV("Still_Here", kTypeNumeric, false);
  ChildProcess second({QR_BIN_DIR "/chanmgrd", "--config", instance.SettingsFile()});
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_EQ(SearchV("Still_Here"), id) << "the running table is untouched";
}

TEST(Manager, AKilledManagersTableIsNotTakenUpByNewProcesses) {
  PrivateInstance instance;
  ASSERT_TRUE(instance.Ready());
  ASSERT_GE(CreateManagedV("Left", kTypeNumeric), 0);
  instance.Kill();
  ChildProcess get({QR_BIN_DIR "/chanctl", "get", "Left"});
  EXPECT_EQ(get.Wait(), 1) << "no manager runs";
  EXPECT_GE(SearchV("Left"), 0) << "this process still works on the table it had";
  PrivateInstance next;
  ASSERT_TRUE(next.Ready()) << "a new manager replaces the table";
  EXPECT_EQ(SearchV("Left"), kErrNotFound) << "and its processes come over to the new one";
  ChildProcess again({QR_BIN_DIR "/chanctl", "get", "Left"});
  EXPECT_EQ(again.Wait(), 1);
}

TEST(Manager, AfterARestartOldIndexesNeverReachTheNewTable) {
  auto first = std::make_unique<PrivateInstance>();
  ASSERT_TRUE(first->Ready());
  ASSERT_EQ(CreateManagedV("Old_V", kTypeNumeric), 0);
  ChildProcess peer({QR_PEER, "later", "Old_V"});
  ASSERT_EQ(peer.ReadLine(), "ready");
  first.reset();
  PrivateInstance second;
  ASSERT_TRUE(second.Ready());
  ASSERT_EQ(CreateManagedV("New_V", kTypeNumeric), 0) << "the same row number";
  kill(peer.Pid(), SIGUSR1);
  EXPECT_EQ(peer.ReadLine(), "refused");
  float v = -1;
  EXPECT_EQ(GetV(0, &v, 0), 1);
  EXPECT_EQ(v, 0.0f) << "New_V untouched";
}

TEST(Manager, BadArgumentsAreRefusedWithUsage) {
  ChildProcess bad({QR_BIN_DIR "/chanmgrd", "--frobnicate"});
  EXPECT_EQ(bad.Wait(), 2);
  ChildProcess help({QR_BIN_DIR "/chanmgrd", "--help"});
  EXPECT_EQ(help.ReadLine().rfind("Usage: chanmgrd", 0), 0u);
  EXPECT_EQ(help.Wait(), 0);
}

}  // namespace
