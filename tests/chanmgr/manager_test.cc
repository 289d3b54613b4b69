// chanmgrd as a process: its events tick at their periods and fail once it ends; a second
// manager on the same instance is refused.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/table.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/named_event.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"

namespace {

using chanmgr_testing::InstanceOptions;
using chanmgr_testing::PrivateInstance;
using plat::testing::ChildProcess;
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

// The one-manager rule holds per instance, not per runtime folder (cron, another log-in session
// give another XDG_RUNTIME_DIR): the refused manager removes nothing of the running one.
TEST(Manager, ASecondManagerWithAnotherRuntimeFolderIsRefusedAndRemovesNothing) {
  PrivateInstance instance;
  ASSERT_TRUE(instance.Ready());
  int id = CreateV("Still_Here", kTypeNumeric, false);
  ASSERT_GE(id, 0);
  plat::testing::TempDir folder;
  std::string mine = getenv("QR_RUNTIME_DIR");
  setenv("QR_RUNTIME_DIR", folder.path().c_str(), 1);
  ChildProcess second({QR_BIN_DIR "/chanmgrd", "--config", instance.SettingsFile()});
  setenv("QR_RUNTIME_DIR", mine.c_str(), 1);
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_EQ(SearchV("Still_Here"), id) << "the running table is untouched";
  ChildProcess get({QR_BIN_DIR "/chanctl", "get", "Still_Here"});
  EXPECT_EQ(get.ReadLine(), "Still_Here = 0");
  EXPECT_EQ(get.Wait(), 0) << "new processes still find the running manager's table";
}

// A table that another user owns, or that others may read or write, is never attached to: a
// local user could plant one every program of the instance would write into.
TEST(Manager, ATableNotOursWithModeSixHundredIsRefused) {
  PrivateInstance instance;
  ASSERT_TRUE(instance.Ready());
  ASSERT_GE(CreateManagedV("Planted", kTypeNumeric), 0);
  std::string path = "/dev/shm" + chanmgr::TableObjectName();
  struct Case {
    const char* what;
    mode_t mode;
    bool foreignOwner;
  };
  std::vector<Case> cases = {{"group may write", 0660, false}, {"anyone may read", 0604, false}};
  if (geteuid() == 0) cases.push_back({"another user's", 0600, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (c.foreignOwner) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    ChildProcess get({QR_BIN_DIR "/chanctl", "get", "Planted"});
    EXPECT_EQ(get.Wait(), 1);
    ASSERT_EQ(chown(path.c_str(), geteuid(), getegid()), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  }
  ChildProcess get({QR_BIN_DIR "/chanctl", "get", "Planted"});
  EXPECT_EQ(get.Wait(), 0);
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
  ChildProcess noFile({QR_BIN_DIR "/chanmgrd", "--config"});
  EXPECT_EQ(noFile.Wait(), 2);
  ChildProcess help({QR_BIN_DIR "/chanmgrd", "--help"});
  EXPECT_EQ(help.ReadLine().rfind("Usage: chanmgrd", 0), 0u);
  EXPECT_EQ(help.Wait(), 0);
}

// A settings file that cannot be used, or a journal that cannot be written, stops the start with
// exit code 2 (the message names the file): a manager never runs on settings nobody asked for.
TEST(Manager, UnusableSettingsOrJournalStopTheStart) {
  plat::testing::TempDir folder;
  const std::string& dir = folder.path();
  auto write = [&](const std::string& name, const std::string& text) { return folder.Write(name, text); };
  const std::string cases[] = {
      dir + "/missing.ini",
      dir,
      write("abc.ini", "[Table]\nMaxVar=abc\n"),
      write("zero.ini", "[Events]\nPeriod500=0\n"),
      write("journal.ini", "[Journal]\nFile=/proc/no/such/folder/j.journal\n"),
  };
  for (const std::string& config : cases) {
    SCOPED_TRACE(config);
    ChildProcess manager({QR_BIN_DIR "/chanmgrd", "--config", config});
    EXPECT_EQ(manager.Wait(), 2);
  }
  EXPECT_EQ(GetMAXVAR(), 0) << "no table was made";
}

}  // namespace
