// Several processes on one table: writes reach the other processes' threads as 1026 with the
// float bits; removal and renaming show in the pipe bits; a dead creator's variables go away.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/testing/child_process.h"
#include "platform/testing/wait.h"

namespace {

using chanmgr_testing::PrivateInstance;
using plat::testing::ChildProcess;

std::string Expected(int index, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  char line[64];
  std::snprintf(line, sizeof(line), "msg %d %x", index, bits);
  return line;
}

class MultiProcess : public ::testing::Test {
 protected:
  PrivateInstance instance_;
  void SetUp() override { ASSERT_TRUE(instance_.Ready()); }
};

TEST_F(MultiProcess, WritesReachEverySubscriberWithTheFloatBits) {
  int id = CreateV("Temper_V", kTypeNumeric, false);
  ASSERT_GE(id, 0);
  ChildProcess a({QR_PEER, "watch", "Temper_V", "3"});
  ChildProcess b({QR_PEER, "watch", "temper_v", "3"});
  ASSERT_EQ(a.ReadLine(), "ready");
  ASSERT_EQ(b.ReadLine(), "ready");
  const float values[] = {21.5f, -3.25f, 1e-3f};
  float silent = 7;
  ASSERT_TRUE(SetV(id, &silent, false, 0, 0));  // no notification asked
  for (float v : values) ASSERT_TRUE(SetV(id, &v, true, 0, 0));
  for (ChildProcess* p : {&a, &b}) {
    for (float v : values) EXPECT_EQ(p->ReadLine(), Expected(id, v));
    EXPECT_EQ(p->Wait(), 0);
  }
}

TEST_F(MultiProcess, DisableAutoNotifyDropsOnlyTheModulesOwnWrites) {
  int id = CreateV("Marche_Arret", kTypeOnOff, false);
  ChildProcess w({QR_PEER, "watch", "Marche_Arret", "1", "own"});
  ASSERT_EQ(w.ReadLine(), "ready");
  float one = 1;
  EXPECT_EQ(GetV(id, &one, 0), 1);
  EXPECT_EQ(one, 99.0f) << "the peer's own write happened";
  one = 1;
  ASSERT_TRUE(DSetVF(id, one));
  EXPECT_EQ(w.ReadLine(), Expected(id, 1.0f));
  EXPECT_EQ(w.Wait(), 0);
}

TEST_F(MultiProcess, RampStepsAreNotifiedUpToTheTarget) {
  int id = CreateV("ConsCuve", kTypeNumeric, false);
  ChildProcess w({QR_PEER, "watch", "Conscuve", "1000"});
  ASSERT_EQ(w.ReadLine(), "ready");
  float start = 0;
  ASSERT_TRUE(SetV(id, &start, true, 10, 1));
  std::string last;
  int steps = 0;
  for (std::string line; !(line = w.ReadLine(400)).empty(); last = line) ++steps;
  EXPECT_GE(steps, 5) << "the fast tick (20 ms) moves the ramp";
  EXPECT_EQ(last, Expected(id, 10.0f));
}

TEST_F(MultiProcess, ADeadCreatorsVariablesGoAwayWithEveryPipeBit) {
  ChildProcess c({QR_PEER, "create", "Humid_V", "2"});
  std::string ready = c.ReadLine();
  ASSERT_EQ(ready.rfind("ready ", 0), 0u);
  int id = std::stoi(ready.substr(6));
  ASSERT_GE(id, 0);
  ASSERT_EQ(OpenV("HUMID_V"), id);  // this process holds it
  ASSERT_TRUE(Access());
  GetPtrVar()[id].removedBits = 0;
  GetPtrVar()[id].renamedBits = 0;
  Release();
  ASSERT_TRUE(RenameV(id, "Humid_V_1"));
  EXPECT_EQ(GetPtrVar()[id].renamedBits, kAllPipeInstances);
  c.Kill();
  float f;
  int result = 1;
  plat::testing::WaitUntil([&] { return (result = GetV(id, &f, 0)) == 3; });
  EXPECT_EQ(result, 3) << "removed while this process still holds it";
  EXPECT_EQ(SearchV("Humid_V_1"), kErrNotFound);
  EXPECT_EQ(GetPtrVar()[id].removedBits, kAllPipeInstances);
  EXPECT_EQ(GetPtrVar()[id].name[0], 0);
  // The row comes back to use only once this process lets go of it.
  int others[64];
  int n = 0;
  while (n < 64 && (others[n] = CreateV(("F" + std::to_string(n)).c_str(), 2, false)) >= 0) {
    EXPECT_NE(others[n], id);
    ++n;
  }
  ASSERT_TRUE(CloseV(id, true));
  EXPECT_EQ(GetV(id, &f, 0), 0);
}

}  // namespace

// The crash filter's report runs in a signal handler: in a process that never used the table
// yet, it still makes nothing on the heap.
TEST(CrashReport, NeedsNoHeapBeforeTheFirstCall) {
  ChildProcess crash({QR_PEER, "crash"});
  EXPECT_EQ(crash.ReadLine(), "reported");
  EXPECT_EQ(crash.Wait(), 0);
}
