// Linknet's mirroring rules on a private variable manager. The test process is the client PC's
// Linknet; variables of other programs of that PC come from the gateway test agent.
#include "gateway/linknet/mirror.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "chanmgr/testing/private_instance.h"
#include "chanmgr/testing/variables.h"
#include "gateway/protocol.h"
#include "gateway/testing/fake_link.h"
#include "platform/testing/child_process.h"
#include "platform/thread_queue.h"

namespace linknet {
namespace {

using chanmgr_testing::Text;
using chanmgr_testing::Value;

using gateway_testing::Record;

// Another program of this PC, whose variables are its own.
class Agent {
 public:
  Agent() : p_({std::string(QR_GATEWAY_TEST_BIN_DIR) + "/gw_agent"}, true) {}
  // Commands that must work: "create ..." gives an index, "set ..." gives "ok".
  void Run(std::initializer_list<const char*> commands) {
    for (const char* c : commands) {
      p_.Write(std::string(c) + "\n");
      std::string answer = p_.ReadLine(20000);
      bool ok = std::strncmp(c, "create", 6) == 0 ? !answer.empty() && answer[0] != '-' : answer == "ok";
      ASSERT_TRUE(ok) << c << " -> " << answer;
    }
  }

 private:
  plat::testing::ChildProcess p_;
};

class MirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    ASSERT_TRUE(plat::EnsureMessageQueue());
    me_ = plat::GetCurrentThreadId();
  }
  // The change notifications waiting for this thread, by variable index.
  std::vector<int> Notified() {
    std::vector<int> out;
    plat::Msg m{};
    while (plat::PeekMessage(&m, true))
      if (m.message == kMsgChange) out.push_back(int(m.wParam));
    return out;
  }
  // Subscribes this thread to the writes of every module, this one's included.
  static int Watch(const char* name) {
    int i = SearchV(name);
    EXPECT_TRUE(SetVNotify(i, true, nullptr)) << name;
    return i;
  }
  static VarInfo Info(const char* name) {
    VarInfo info{};
    EXPECT_TRUE(GetVarInfo(SearchV(name), &info)) << name;
    return info;
  }
  static VarRecord Flagged(VarRecord r, uint8_t flags, const char* formerName = "") {
    r.transportFlags = flags;
    std::strncpy(r.formerName, formerName, 24);
    return r;
  }

  chanmgr_testing::PrivateInstance instance_{chanmgr_testing::InstanceOptions{.maxVar = 64}};
  uint32_t me_ = 0;
};

TEST_F(MirrorTest, TheListMakesMirrorsExceptHiddenNamesAndLocksCommandVariables) {
  Mirror mirror(me_);
  for (const VarRecord& r : {Record("Temper_V", kTypeNumeric, 21.5f),
                             Record("WarningMsg", kTypeText, 0, "Aok"), Record("~Hidden", kTypeNumeric, 3),
                             Record("ABCD.Command", kTypeNumeric, 4), Record("", kTypeNumeric, 5)})
    mirror.ApplyList(r);
  EXPECT_EQ(Value("Temper_V"), 21.5f);
  EXPECT_TRUE(IsModuleCreateVar(SearchV("Temper_V")));
  EXPECT_EQ(Text("WarningMsg"), "Aok");
  EXPECT_LT(SearchV("~Hidden"), 0);
  EXPECT_TRUE(Info("ABCD.Command").locked);
  EXPECT_EQ(Value("ABCD.Command"), 0);  // created, never mirrored
  EXPECT_TRUE(Notified().empty());      // the copies notify nobody
  // A local write of a mirror reaches the client, to be sent to the server.
  float v = 40;
  ASSERT_TRUE(SetV(SearchV("Temper_V"), &v, true, 0, 0));
  EXPECT_EQ(Notified(), std::vector<int>{SearchV("Temper_V")});
}

TEST_F(MirrorTest, AListedNameThatExistsHereTakesTheValueOnlyWhenSharedAndDifferent) {
  Agent agent;
  ASSERT_NO_FATAL_FAILURE(
      agent.Run({"create Shared_V 2 shared", "set Shared_V 1", "create Same_V 2 shared", "set Same_V 8",
                 "create Plain_V 2", "set Plain_V 3", "create Texte 3 shared", "set Texte abc"}));
  int shared = Watch("Shared_V"), texte = Watch("Texte");
  Watch("Same_V");
  Watch("Plain_V");
  Notified();
  Mirror mirror(me_);
  for (const VarRecord& r : {Record("Shared_V", kTypeNumeric, 5), Record("Same_V", kTypeNumeric, 8),
                             Record("Plain_V", kTypeNumeric, 9), Record("Texte", kTypeText, 0, "abd")})
    mirror.ApplyList(r);
  EXPECT_EQ(Value("Shared_V"), 5);
  EXPECT_EQ(Value("Plain_V"), 3);
  EXPECT_EQ(Text("Texte"), "abd");
  EXPECT_EQ(Notified(), (std::vector<int>{shared, texte}));  // Same_V was not written at all
  EXPECT_FALSE(IsModuleCreateVar(shared));
}

// The shared variables' changes reach the client, except the writes it makes itself.
TEST_F(MirrorTest, SharedVariablesAreWatchedWithoutTheClientsOwnWrites) {
  Agent agent;
  ASSERT_NO_FATAL_FAILURE(agent.Run({"create Shared_V 2 shared", "create Plain_V 2"}));
  Mirror mirror(me_);
  mirror.RegisterShared();
  mirror.ApplyChange(Record("Shared_V", kTypeNumeric, 5));
  EXPECT_EQ(Value("Shared_V"), 5);
  EXPECT_TRUE(Notified().empty());
  ASSERT_NO_FATAL_FAILURE(agent.Run({"set Shared_V 7", "set Plain_V 7"}));
  EXPECT_EQ(Notified(), std::vector<int>{SearchV("Shared_V")});
}

TEST_F(MirrorTest, ChangesFollowRemovalsRenamesAndNewNames) {
  Mirror mirror(me_);
  for (const char* name : {"Temper_V", "Gone_V"}) mirror.ApplyList(Record(name, kTypeNumeric, 1));
  mirror.ApplyList(Record("WarningMsg", kTypeText, 0, "Aok"));
  int warning = SearchV("WarningMsg");
  for (const VarRecord& r : {
           Record("Temper_V", kTypeNumeric, 30),
           Flagged(Record("Gone_V", kTypeNumeric), gateway::kFlagRemoved),
           Flagged(Record("Never_V", kTypeNumeric), gateway::kFlagRemoved),  // removed before we saw it
           Record("New_V", kTypeNumeric, 3),
           Record("~New", kTypeNumeric, 3),
           Flagged(Record("Alerte", kTypeText, 0, "door open"), gateway::kFlagRenamed, "WarningMsg"),
           Record("WXYZ.Command", kTypeNumeric, 2),
       })
    mirror.ApplyChange(r);
  EXPECT_EQ(Value("Temper_V"), 30);
  EXPECT_LT(SearchV("Gone_V"), 0);
  EXPECT_LT(SearchV("Never_V"), 0);
  EXPECT_EQ(Value("New_V"), 3);
  EXPECT_LT(SearchV("~New"), 0);
  EXPECT_EQ(SearchV("Alerte"), warning);  // the same mirror under its new name
  EXPECT_LT(SearchV("WarningMsg"), 0);
  EXPECT_EQ(Text("Alerte"), "door open");
  EXPECT_TRUE(Info("WXYZ.Command").locked);
  EXPECT_EQ(Value("WXYZ.Command"), 0);
  EXPECT_TRUE(Notified().empty());
  // New mirrors are watched like the listed ones.
  float v = 4;
  ASSERT_TRUE(SetV(SearchV("New_V"), &v, true, 0, 0));
  EXPECT_EQ(Notified(), std::vector<int>{SearchV("New_V")});
}

// A variable of another program is no mirror: a change never removes, renames or overwrites it,
// and only a shared one takes a value that differs.
TEST_F(MirrorTest, ChangesOfVariablesThisClientDidNotCreateTouchOnlySharedValues) {
  Agent agent;
  ASSERT_NO_FATAL_FAILURE(agent.Run({"create Shared_V 2 shared", "set Shared_V 1", "create Plain_V 2",
                                     "set Plain_V 3", "create Same_V 2 shared", "set Same_V 8"}));
  int shared = Watch("Shared_V"), plain = Watch("Plain_V"), same = Watch("Same_V");
  Notified();
  Mirror mirror(me_);
  for (const VarRecord& r :
       {Record("Shared_V", kTypeNumeric, 5), Record("Plain_V", kTypeNumeric, 9),
        Record("Same_V", kTypeNumeric, 8), Flagged(Record("Plain_V", kTypeNumeric), gateway::kFlagRemoved)})
    mirror.ApplyChange(r);
  EXPECT_EQ(Value("Shared_V"), 5);
  EXPECT_EQ(SearchV("Plain_V"), plain);
  EXPECT_EQ(Value("Plain_V"), 3);
  EXPECT_EQ(Notified(), std::vector<int>{shared});
  EXPECT_GE(same, 0);
}

}  // namespace
}  // namespace linknet
