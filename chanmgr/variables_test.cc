// The calls on variables against a private chanmgrd.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/check.h"
#include "chanmgr/lock.h"
#include "chanmgr/name_index.h"
#include "chanmgr/table.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/testing/wait.h"
#include "platform/thread_queue.h"

namespace {

using chanmgr_testing::InstanceOptions;
using chanmgr_testing::PrivateInstance;

// Runs fn in a child process (a module of its own); gives its exit code.
int InChild(const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

float ReadFloat(int index) {
  float f = -12345;
  GetV(index, &f, 0);
  return f;
}

class Variables : public ::testing::Test {
 protected:
  PrivateInstance instance_{InstanceOptions{.maxVar = 64}};
  void SetUp() override { ASSERT_TRUE(instance_.Ready()); }
};

TEST_F(Variables, NamesCompareWithoutCaseUnderCp1252Folding) {
  int id = CreateV("Temp\xE9rature_\x9C", kTypeNumeric, false);  // Température_œ
  ASSERT_GE(id, 0);
  EXPECT_EQ(SearchV("TEMP\xC9RATURE_\x8C"), id);  // TEMPÉRATURE_Œ
  EXPECT_EQ(OpenV("temp\xE9rature_\x9C"), id);
  EXPECT_STREQ(GetNameV(id), "Temp\xE9rature_\x9C");
  EXPECT_EQ(CreateV("TEMP\xC9RATURE_\x8C", kTypeText, false), kErrExists);
  EXPECT_EQ(SearchV("Temperature_\x9C"), kErrNotFound);
}

TEST_F(Variables, BadInputGivesFailureValuesAndLeavesRowsIntact) {
  int id = CreateV("Keep", kTypeText, false);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(SetV(id, "kept", true, 0, 0));
  const std::string tooLong(kMaxNameLength + 1, 'A');
  const std::string longest(kMaxNameLength, 'B');
  float f = 2.5f;
  char text[8];
  struct Case {
    const char* what;
    bool failed;
  } cases[] = {
      {"name too long", CreateV(tooLong.c_str(), kTypeNumeric, false) == kErrBadName},
      {"empty name", CreateV("", kTypeNumeric, false) == kErrBadName},
      {"null name", OpenV(nullptr) == kErrBadName},
      {"control character", CreateV("A\tB", kTypeNumeric, false) == kErrBadName},
      {"type 0", CreateV("T0", 0, false) == kErrBadType},
      {"type 4", CreateV("T4", 4, false) == kErrBadType},
      {"float into text", !DirectSetV(id, &f, true) && !DSetVF(id, 1)},
      {"null float", !DirectSetV(id, nullptr, true)},
      {"index -1", GetV(-1, &f, 0) == 0 && !SetV(-1, &f, true, 0, 0)},
      {"index MAXVAR", GetV(GetMAXVAR(), &f, 0) == 0 && GetTypeV(GetMAXVAR()) < 0},
      {"index huge", !SetErrorV(1 << 30, 2) && GetStateV(1 << 30) < 0 && OpenVn(1 << 30) < 0},
      {"free row", GetV(GetMAXVAR() - 1, &f, 0) == 0 && *GetNameV(GetMAXVAR() - 1) == 0},
      {"null buffer", GetV(id, nullptr, 10) == 0},
      {"state 3", !SetErrorV(id, 3)},
      {"params too long", !PostParamsV(id, std::string(kMaxParamsLength + 1, 'p').c_str())},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.failed) << c.what;
  EXPECT_GE(CreateV(longest.c_str(), kTypeNumeric, false), 0);
  EXPECT_EQ(GetV(id, text, sizeof(text)), 1);
  EXPECT_STREQ(text, "kept");
}

TEST_F(Variables, FullTableRefusesCreation) {
  int made = 0;
  for (int i = 0; i < GetMAXVAR() + 5; ++i) {
    made += CreateV(("V" + std::to_string(i)).c_str(), kTypeNumeric, false) >= 0;
  }
  EXPECT_EQ(made, GetMAXVAR());
  EXPECT_EQ(CreateV("OneMore", kTypeNumeric, false), kErrFull);
  EXPECT_GE(SearchV("V0"), 0);
}

TEST_F(Variables, ValuesStatesAndTextCuts) {
  int num = CreateV("Humid_V", kTypeNumeric, false);
  int txt = CreateV("Rx232", kTypeText, false);
  ASSERT_GE(num, 0);
  ASSERT_GE(txt, 0);
  EXPECT_EQ(ReadFloat(num), 0.0f);
  float v = 45.5f;
  ASSERT_TRUE(SetV(num, &v, true, 0, 0));
  EXPECT_EQ(ReadFloat(num), 45.5f);
  ASSERT_TRUE(SetErrorV(num, kInError));
  EXPECT_EQ(GetV(num, &v, 4), 2);
  ASSERT_TRUE(DSetVF(num, 3));
  EXPECT_EQ(GetV(num, &v, 4), 1) << "a write makes the variable valid";
  EXPECT_EQ(GetV(num, &v, 2), 0) << "room for less than a float";
  ASSERT_TRUE(SetV(num, nullptr, false, 0, 0));
  EXPECT_EQ(ReadFloat(num), 0.0f);

  std::string big(300, 'x');
  ASSERT_TRUE(SetV(txt, big.c_str(), true, 0, 0));
  char buf[300];
  EXPECT_EQ(GetV(txt, buf, sizeof(buf)), 1);
  EXPECT_EQ(std::strlen(buf), size_t(kMaxTextLength));
  EXPECT_EQ(GetV(txt, buf, 6), 1);
  EXPECT_STREQ(buf, "xxxxx");
  ASSERT_TRUE(SetV(txt, "ab", true, 0, 0));
  EXPECT_EQ(GetV(txt, buf, sizeof(buf)), 1);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(std::memcmp(GetPtrVar()[txt].value + 2, std::string(178, '\0').data(), 178), 0)
      << "the rest of the value is cleared, so equal texts give equal rows";
}

// SearchReadV answers as SearchV, GetTypeV and GetV would, one after the other.
TEST_F(Variables, SearchReadVAnswersAsTheThreeCallsItStandsFor) {
  float v = 21.5f;
  SetV(CreateV("Tcuve", kTypeNumeric, false), &v, false, 0, 0);
  SetErrorV(CreateV("TProduit", kTypeNumeric, false), kInError);
  SetV(CreateV("Nom_Essai", kTypeText, false), "Endurance 85/85", false, 0, 0);
  struct Case {
    const char* name;
    int size;
  } cases[] = {{"TCUVE", 0},     {"Tcuve", 2},  {"TProduit", 4}, {"nom_essai", 180}, {"Nom_Essai", 6},
               {"Nom_Essai", 0}, {"Absent", 4}, {"", 4},         {nullptr, 4},       {"A\tB", 4}};
  for (const Case& c : cases) {
    char expected[200] = {}, got[200] = {};
    int index = SearchV(c.name);
    int type = index >= 0 ? GetTypeV(index) : kErrNotFound;
    int result = index >= 0 ? GetV(index, expected, c.size) : 0;
    int gotType = 0, gotResult = -1;
    std::string what = std::string(c.name ? c.name : "(null)") + " size " + std::to_string(c.size);
    EXPECT_EQ(SearchReadV(c.name, &gotType, got, c.size, &gotResult), index) << what;
    EXPECT_EQ(gotType, type) << what;
    EXPECT_EQ(gotResult, result) << what;
    EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << what;
  }
  int id = SearchV("Tcuve");
  EXPECT_EQ(SearchReadV("Tcuve", nullptr, nullptr, 0, nullptr), id) << "a pure look-up";
  int type = 0, result = -1;
  EXPECT_EQ(SearchReadV("Tcuve", &type, nullptr, 4, &result), id);
  EXPECT_EQ(type, kTypeNumeric);
  EXPECT_EQ(result, 0) << "no buffer, no value";
}

TEST_F(Variables, LockedVariableRefusesWrites) {
  int id = CreateV("ABCD.Command", kTypeNumeric, false);
  ASSERT_TRUE(LockV(id, false));
  EXPECT_FALSE(DSetVF(id, 5));
  EXPECT_FALSE(SetV(id, "x", true, 0, 0));
  ASSERT_TRUE(LockV(id, true));
  EXPECT_TRUE(DSetVF(id, 5));
}

TEST_F(Variables, ParametersWaitUntilAcknowledged) {
  int id = CreateV("Temper_V", kTypeNumeric, false);
  EXPECT_FALSE(NewParamsV(id));
  EXPECT_STREQ(GetNewParamsV(id), "");
  ASSERT_TRUE(PostParamsV(id, "gain=2"));
  ASSERT_TRUE(PostParamsV(id, "gain=3"));
  EXPECT_TRUE(NewParamsV(id));
  EXPECT_STREQ(GetNewParamsV(id), "gain=3");
  EXPECT_TRUE(NewParamsV(id)) << "reading does not take them";
  EXPECT_TRUE(AcquitParamsV(id));
  EXPECT_FALSE(NewParamsV(id));
  EXPECT_FALSE(AcquitParamsV(id));
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(PostParamsV(id, "again")) << "slots are reused";
}

TEST_F(Variables, RampMovesToItsTargetAndReportsItself) {
  int id = CreateV("Conscuve", kTypeNumeric, false);
  float start = 10;
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(SetV(id, &start, true, 70, 1));
  EXPECT_EQ(GetStateV(id), 1);
  EXPECT_NEAR(GetPenteV(id), 3600.0f, 0.01f) << "60 units in 1 s is 3600 per minute";
  EXPECT_GT(GetRemainTimeV(id), 0.8f);
  float value, second;
  uint32_t t1, t2;
  ASSERT_EQ(GetVCS(id, &value, &second, &t1, &t2), 1);
  EXPECT_NE(t1, 0u);
  EXPECT_EQ(t2 - t1, 1u) << "remaining time rounded up";
  EXPECT_EQ(second, 70.0f);
  // Sampled until it arrives: it climbs (seen between its ends, never back), and not before its
  // second is over.
  std::vector<float> seen;
  ASSERT_TRUE(plat::testing::WaitUntil([&] {
    seen.push_back(ReadFloat(id));
    return seen.back() == 70.0f;
  }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(950));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "never back";
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float v) { return v > 10.0f && v < 70.0f; }))
      << "moving, not a jump to the target";
  EXPECT_EQ(GetStateV(id), 0);
  EXPECT_EQ(GetRemainTimeV(id), 0.0f);
  ASSERT_EQ(GetVCS(id, &value, &second, &t1, &t2), 1);
  EXPECT_EQ(t1, 0u);
  // A step (duration 0) stops a ramp at once.
  ASSERT_TRUE(SetV(id, &start, true, 90, 100));
  float step = 25;
  ASSERT_TRUE(SetV(id, &step, true, step, 0));
  EXPECT_EQ(GetStateV(id), 0);
  ASSERT_TRUE(instance_.TicksPass(100, 2)) << "ramps advance at the fast tick";
  EXPECT_EQ(ReadFloat(id), 25.0f);
}

TEST_F(Variables, RenameKeepsFormerNameAndSetsEveryPipeBit) {
  int id = CreateV("Old_Name", kTypeNumeric, false);
  ASSERT_TRUE(Access());
  GetPtrVar()[id].renamedBits = 0;
  Release();
  ASSERT_TRUE(RenameV(id, "New_Name"));
  EXPECT_EQ(SearchV("old_name"), kErrNotFound);
  EXPECT_EQ(SearchV("NEW_NAME"), id);
  const VarRecord& r = GetPtrVar()[id];
  EXPECT_STREQ(r.name, "New_Name");
  EXPECT_STREQ(r.formerName, "Old_Name");
  EXPECT_EQ(r.renamedBits, kAllPipeInstances);
  int other = CreateV("Other", kTypeNumeric, false);
  EXPECT_FALSE(RenameV(other, "new_name")) << "a taken name";
  EXPECT_FALSE(RenameV(other, std::string(30, 'n').c_str()));
}

TEST_F(Variables, RemovalClearsTheRowAndSetsEveryPipeBit) {
  int id = CreateManagedV("Gone_Soon", kTypeNumeric);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(RemoveV(id));
  const VarRecord& r = GetPtrVar()[id];
  EXPECT_EQ(r.name[0], 0);
  EXPECT_EQ(r.removedBits, kAllPipeInstances);
  EXPECT_EQ(SearchV("Gone_Soon"), kErrNotFound);
  EXPECT_FALSE(RemoveV(id));
  // A row with pending pipe bits is the last choice for a new variable.
  EXPECT_NE(CreateV("Next", kTypeNumeric, false), id);
}

TEST_F(Variables, CreatorCloseWhileHeldGivesResultThreeToTheHolder) {
  int id = CreateV("Prog_PlugIn", kTypeText, false);
  ASSERT_GE(id, 0);
  // The child opens it, waits for the creator to close it, then reads.
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  int pipeBack[2];
  ASSERT_EQ(pipe(pipeBack), 0);
  pid_t pid = fork();
  if (pid == 0) {
    char c;
    int h = OpenV("Prog_PlugIn");
    if (write(pipeBack[1], "o", 1) != 1 || read(pipefd[0], &c, 1) != 1) _exit(10);
    char buf[40];
    int r = GetV(h, buf, sizeof(buf));
    int again = CreateV("Prog_PlugIn", kTypeText, false) >= 0;  // the name is free again
    _exit(r * 10 + again);
  }
  char c;
  ASSERT_EQ(read(pipeBack[0], &c, 1), 1);
  ASSERT_TRUE(CloseV(id, true));
  EXPECT_EQ(SearchV("Prog_PlugIn"), kErrNotFound);
  ASSERT_EQ(write(pipefd[1], "c", 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 31) << "GetV gave 3 and the name could be made again";
}

TEST_F(Variables, DeadCreatorsVariablesGoAwayAndFreeVarDropsThemAtOnce) {
  EXPECT_EQ(InChild([] { return CreateV("Child_V", kTypeNumeric, false) >= 0 ? 0 : 1; }), 0);
  // The child is gone; FreeVar of a module with the same program name sweeps at once.
  EXPECT_GE(FreeVar(), 1);
  EXPECT_EQ(SearchV("Child_V"), kErrNotFound);
  EXPECT_EQ(InChild([] { return CreateV("Child_W", kTypeNumeric, false) >= 0 ? 0 : 1; }), 0);
  // Without FreeVar, chanmgrd's sweep (50 ms here) removes it.
  EXPECT_TRUE(plat::testing::WaitUntil([] { return SearchV("Child_W") == kErrNotFound; }));
  EXPECT_EQ(GetPtrVar()[0].removedBits & kAllPipeInstances, kAllPipeInstances);
}

TEST(Restart, ARestartedProgramMakesItsVariablesAgainAtOnce) {
  PrivateInstance instance(InstanceOptions{.sweepPeriod = 60000});
  ASSERT_TRUE(instance.Ready());
  ASSERT_EQ(InChild([] { return CreateV("Drv_V", kTypeNumeric, false) >= 0 ? 0 : 1; }), 0);
  // The next instance (same program) comes before the manager's sweep: its own start sweeps.
  EXPECT_EQ(InChild([] { return CreateV("Drv_V", kTypeNumeric, false) >= 0 ? 0 : 1; }), 0);
}

TEST_F(Variables, OperatorVariablesOutliveTheirMaker) {
  EXPECT_EQ(InChild([] { return CreateManagedV("Consigne", kTypeNumeric) >= 0 ? 0 : 1; }), 0);
  EXPECT_EQ(FreeVar(), 0);
  EXPECT_GE(SearchV("Consigne"), 0);
}

TEST_F(Variables, ModulesCarryTheirSettings) {
  int me = GetIdModule();
  ASSERT_GE(me, 0);
  EXPECT_STREQ(GetModuleName(me), "chanmgr_tests");
  EXPECT_TRUE(SetFlags(3));
  EXPECT_TRUE(SetNumSession(1));
  EXPECT_TRUE(SetEtatLoad(true));
  EXPECT_TRUE(SetIdThreadMsg(1234));
  ModuleInfo info;
  ASSERT_TRUE(GetModuleInfo(me, &info));
  EXPECT_EQ(info.pid, getpid());
  EXPECT_EQ(info.flags, 3u);
  EXPECT_EQ(info.session, 1);
  EXPECT_TRUE(info.loaded);
  EXPECT_EQ(info.threadId, 1234u);
  EXPECT_FALSE(TestForFreeMyself());
  ASSERT_TRUE(ReleaseModule(me));
  EXPECT_TRUE(TestForFreeMyself());
  int sessionOfChild = InChild([] {
    int own = GetIdModule(), same = 0;
    std::string name = GetModuleName(own);
    for (int id = 0; id < kMaxModules; ++id) same += id != own && name == GetModuleName(id);
    return same;
  });
  EXPECT_EQ(sessionOfChild, 1) << "the child sees one other module of its name";
  EXPECT_STREQ(GetModuleName(kMaxModules), "");
  EXPECT_STREQ(GetModuleName(-1), "");
}

// A child of this test that registers when told to (when the go pipe closes: every child then
// starts at once), reports the session it was given, and runs until it is killed.
class SessionChild {
 public:
  explicit SessionChild(const int* go = nullptr) {
    EXPECT_EQ(pipe(report_), 0);
    pid_ = fork();
    if (pid_ == 0) {
      char c;
      if (go) {
        close(go[1]);
        (void)!read(go[0], &c, 1);
      }
      ModuleInfo info;
      int session = GetModuleInfo(GetIdModule(), &info) ? info.session : -1;
      if (write(report_[1], &session, sizeof session) != sizeof session) _exit(1);
      for (;;) pause();
    }
    close(report_[1]);
  }
  int Session() {
    int s = -2;
    EXPECT_EQ(read(report_[0], &s, sizeof s), static_cast<ssize_t>(sizeof s));
    return s;
  }
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(report_[0]);
    pid_ = -1;
  }
  ~SessionChild() { End(); }

 private:
  pid_t pid_ = -1;
  int report_[2] = {-1, -1};
};

TEST_F(Variables, NamesakesStartedTogetherEachGetTheSmallestFreeSession) {
  ModuleInfo me;
  ASSERT_TRUE(GetModuleInfo(GetIdModule(), &me));
  ASSERT_EQ(me.session, 0);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<std::unique_ptr<SessionChild>> children;
    for (int i = 0; i < 4; ++i) children.push_back(std::make_unique<SessionChild>(go));
    close(go[0]);
    close(go[1]);
    std::vector<int> sessions;
    for (auto& c : children) sessions.push_back(c->Session());
    std::sort(sessions.begin(), sessions.end());
    EXPECT_EQ(sessions, (std::vector<int>{1, 2, 3, 4}));
  }
}

TEST_F(Variables, ARestartedFirstInstanceTakesItsSessionBack) {
  GetIdModule();  // this process holds session 0
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    SessionChild first;
    ASSERT_EQ(first.Session(), 1);
    SessionChild second;
    ASSERT_EQ(second.Session(), 2);
    first.End();
    SessionChild again;
    EXPECT_EQ(again.Session(), 1) << "session 2 still runs; 1 is free";
  }
}

TEST_F(Variables, AProcessWithoutModuleReadsAndWritesAndLeavesNoEntry) {
  int id = CreateV("Consigne", kTypeNumeric, false);
  ASSERT_GE(id, 0);
  auto modules = [] {
    int n = 0;
    for (int m = 0; m < kMaxModules; ++m) n += *GetModuleName(m) != 0;
    return n;
  };
  int before = modules();
  EXPECT_EQ(InChild([&] {
              UseTableWithoutModule();
              float f = 42;
              bool wrote = DirectSetV(SearchV("Consigne"), &f, true);
              return GetIdModule() == -1 && wrote && modules() == before ? 0 : 1;
            }),
            0);
  EXPECT_EQ(ReadFloat(id), 42.0f);
  EXPECT_EQ(modules(), before);
}

TEST_F(Variables, EnvironmentComesFromTheSettingsFile) {
  EXPECT_EQ(std::string(GetPath(7)), instance_.Folder() + "/drivers/");
  EXPECT_EQ(std::string(GetPath(0)), instance_.Folder() + "/settings/");
  EXPECT_STREQ(GetPath(1), "");
  EXPECT_STREQ(GetLang(), "FR");
  EXPECT_EQ(GetLangLCID(), 1036);
  EXPECT_EQ(GetMAXVAR(), 64);
  char a[40], b[40], c[40], d[40];
  EXPECT_STRNE(GetEventString(500, a), "");
  EXPECT_STRNE(GetEventString(501, b), a);
  EXPECT_STRNE(GetEventString(100, c), a);
  EXPECT_STRNE(c, b);
  EXPECT_STREQ(GetEventString(502, d), "");
  AddJournal(2, "debug line\nsecond part", false);
  SetErrMess("Aucun port s\xE9rie disponible");
  ExceptionRecord crash{11, 0xdead, "frame 1\nframe 2"};
  SetExceptionError(&crash);
  std::ifstream in(GetJournalPath());
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("chanmgr_tests[" + std::to_string(GetIdModule()) + "] debug: debug line second part\n"),
            std::string::npos);
  EXPECT_NE(all.find("start failure: Aucun port s\xE9rie disponible\n"), std::string::npos);
  EXPECT_NE(all.find("] exception: signal 11 at 0xdead frame 1 frame 2\n"), std::string::npos);
}

}  // namespace

// The order in which writes took the table lock: the undo hook runs once per write, under it.
std::atomic<uint32_t> g_lockOrder{0};
thread_local uint32_t t_writeOrder = 0;
void CountWrite() { t_writeOrder = g_lockOrder++; }

// Two threads write the same variable at once, many rounds: the messages arrive in the order of
// the writes, so that a subscriber that applies lParam ends on the value the variable kept.
TEST_F(Variables, ChangeMessagesComeInTheOrderOfTheWrites) {
  int id = CreateV("Consigne_T", kTypeNumeric, false);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(plat::EnsureMessageQueue());
  ASSERT_TRUE(SetVNotify(id, true, nullptr));
  constexpr int kWrites = 40;
  chanmgr::g_midChangeHook = CountWrite;
  int inversions = 0;
  for (int round = 0; round < 500 && inversions == 0; ++round) {
    uint32_t order[2][kWrites];
    auto writer = [&](int w) {
      for (int n = 0; n < kWrites; ++n) {
        DSetVF(id, float(w * 1000 + n));
        order[w][n] = t_writeOrder;
      }
    };
    std::thread a(writer, 0), b(writer, 1);
    a.join();
    b.join();
    plat::Msg m{};
    int count = 0;
    int64_t previous = -1;
    while (plat::PeekMessage(&m, true)) {
      if (m.message != kMsgChange) continue;
      ++count;
      float v;
      uint32_t bits = uint32_t(m.lParam);
      std::memcpy(&v, &bits, sizeof(v));
      int w = int(v) / 1000, n = int(v) % 1000;
      ASSERT_TRUE(w >= 0 && w < 2 && n < kWrites) << v;
      inversions += int64_t(order[w][n]) < previous;
      previous = order[w][n];
    }
    ASSERT_EQ(count, 2 * kWrites);
  }
  chanmgr::g_midChangeHook = nullptr;
  EXPECT_EQ(inversions, 0) << "a message of an earlier write came after that of a later one";
}

// Threads that subscribed and ended leave no subscription behind: more of them than a variable
// has room for, and a live thread still subscribes; a write drops the ended ones too.
TEST_F(Variables, SubscriptionsOfEndedThreadsAreDropped) {
  int id = CreateV("Porte_Ouverte", kTypeOnOff, false);
  ASSERT_GE(id, 0);
  for (int n = 0; n < kMaxSubscribers + 4; ++n) {
    bool subscribed = false;
    std::thread([&] { subscribed = SetVNotify(id, true, nullptr); }).join();
    ASSERT_TRUE(subscribed) << "thread " << n;
  }
  ASSERT_TRUE(DSetVF(id, 1));
  VarInfo info;
  ASSERT_TRUE(GetVarInfo(id, &info));
  EXPECT_EQ(info.subscribers, 0);
  ASSERT_TRUE(plat::EnsureMessageQueue());
  EXPECT_TRUE(SetVNotify(id, true, nullptr));
}

// A program that opens its variable every cycle and never closes it keeps its hold: the count
// does not wrap to "no hold" after 65 536 opens.
TEST_F(Variables, HoldsNeverWrapToNone) {
  int id = CreateV("Ouvert_Souvent", kTypeNumeric, false);
  ASSERT_GE(id, 0);
  for (int n = 0; n < 65535; ++n) ASSERT_EQ(OpenV("Ouvert_Souvent"), id);
  ASSERT_TRUE(RemoveV(id));
  float f = 0;
  EXPECT_EQ(GetV(id, &f, 0), 3) << "the row was freed while still held";
}

// Parameters still waiting when their variable goes away give their room back: the pool of
// waiting parameters does not run dry over many removals.
TEST_F(Variables, RemovalGivesBackTheRoomOfWaitingParameters) {
  for (int n = 0; n < 600; ++n) {
    int id = CreateV("Regul_P", kTypeNumeric, false);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(PostParamsV(id, "Kp=2;Ti=30")) << "after " << n << " removals";
    if (n % 2) {
      ASSERT_TRUE(RemoveV(id));
      ASSERT_TRUE(CloseV(id, false));  // the creator's hold: the row is free again
    } else {
      ASSERT_TRUE(CloseV(id, true));
    }
  }
}

// A Release() too many is harmless: the lock taken next is given back, so another thread (or
// process) still gets it.
TEST_F(Variables, AReleaseTooManyLeavesTheLockFree) {
  int id = CreateV("Equilibre", kTypeNumeric, false);
  ASSERT_GE(id, 0);
  Release();
  ASSERT_TRUE(Access());
  Release();
  auto read = std::make_shared<std::atomic<bool>>(false);
  std::thread([read, id] {
    float v = 0;
    *read = DSetVF(id, 4) && GetV(id, &v, 0) == 1 && v == 4;
  }).detach();  // left behind, blocked, when the lock was not given back
  EXPECT_TRUE(plat::testing::WaitUntil([&] { return read->load(); })) << "the table lock stayed taken";
}

// Creations, removals and renames at random on a nearly full table, names in any case of
// cp1252: every look-up agrees with a reference, and the table and its index stay whole.
TEST_F(Variables, IndexAgreesWithAReferenceThroughRenameChurn) {
  std::mt19937 rng(7);
  std::map<std::string, int> ref;  // folded name -> row
  auto name = [&] {
    std::string n = "Voie_\xE9" + std::to_string(rng() % 90);  // Voie_é<n>
    for (char& c : n) {
      if (rng() % 2) c = chanmgr::FoldChar(c);
    }
    return n;
  };
  auto folded = [](const std::string& n) {
    std::string f;
    for (char c : n) f += chanmgr::FoldChar(c);
    return f;
  };
  for (int step = 0; step < 6000; ++step) {
    std::string a = name(), b = name();
    int kind = rng() % 3;
    if (kind == 0) {
      int r = CreateManagedV(a.c_str(), kTypeNumeric);
      if (ref.count(folded(a))) {
        ASSERT_EQ(r, kErrExists) << step;
      } else if (ref.size() == 64) {
        ASSERT_EQ(r, kErrFull) << step;
      } else {
        ASSERT_GE(r, 0) << step;
        ref[folded(a)] = r;
      }
    } else if (kind == 1 && ref.count(folded(a))) {
      ASSERT_TRUE(RemoveV(ref[folded(a)])) << step;
      ref.erase(folded(a));
    } else if (kind == 2 && ref.count(folded(a))) {
      int r = ref[folded(a)];
      bool taken = ref.count(folded(b)) && ref[folded(b)] != r;
      ASSERT_EQ(RenameV(r, b.c_str()), !taken) << step;
      if (!taken) {
        ref.erase(folded(a));
        ref[folded(b)] = r;
        ASSERT_STREQ(GetNameV(r), b.c_str());
      }
    }
    ASSERT_EQ(SearchV(a.c_str()), ref.count(folded(a)) ? ref[folded(a)] : kErrNotFound) << step;
    ASSERT_EQ(SearchV(b.c_str()), ref.count(folded(b)) ? ref[folded(b)] : kErrNotFound) << step;
    if (step % 200 == 0) {
      std::string why;
      ASSERT_TRUE(Access());
      bool whole = chanmgr::CheckTable(*chanmgr::Current(), &why);
      Release();
      ASSERT_TRUE(whole) << step << ": " << why;
    }
  }
}

// A process that has run out of descriptors cannot read /proc: it must not take the live
// modules it looks at for ended ones, nor make itself look ended later.
TEST_F(Variables, SweepWithoutDescriptorsLeavesLiveModulesAlone) {
  int id = CreateV("Mesure_Vivante", kTypeNumeric, false);
  ASSERT_GE(id, 0);
  int code = InChild([] {
    int own = CreateV("Mesure_Enfant", kTypeNumeric, false);
    std::vector<int> fds;
    for (int fd; (fd = dup(0)) >= 0;) fds.push_back(fd);
    FreeVar();  // sweeps the ended modules of its own name: the parent is one of its name
    for (int fd : fds) close(fd);
    return own >= 0 ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(SearchV("Mesure_Vivante"), id) << "a live module's variable was removed";
}

// Parameters posted while a driver applies the ones it read are not acknowledged with them:
// they wait for its next look.
TEST_F(Variables, ParametersPostedWhileOthersAreAppliedStayWaiting) {
  int id = CreateV("Regul_I", kTypeNumeric, false);
  ASSERT_TRUE(PostParamsV(id, "Kp=2"));
  EXPECT_STREQ(GetNewParamsV(id), "Kp=2");  // the driver applies these...
  ASSERT_TRUE(PostParamsV(id, "Kp=3"));     // ...while the operator posts new ones
  EXPECT_FALSE(AcquitParamsV(id)) << "Kp=3 was never read";
  EXPECT_TRUE(NewParamsV(id));
  EXPECT_STREQ(GetNewParamsV(id), "Kp=3");
  EXPECT_TRUE(AcquitParamsV(id));
  EXPECT_FALSE(NewParamsV(id));
  // A caller that acknowledges without reading first acknowledges what waits.
  ASSERT_TRUE(PostParamsV(id, "Kp=4"));
  EXPECT_TRUE(AcquitParamsV(id));
  EXPECT_FALSE(NewParamsV(id));
}

// A child forked while its parent holds the table lock does not hold it: its calls wait for
// the parent's Release() like any other process's.
TEST_F(Variables, ChildForkedUnderTheLockWaitsForIt) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer takes the child for the holder of its parent's locks";
#endif
  int id = CreateV("Sous_Verrou", kTypeNumeric, false);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(Access());
  pid_t child = fork();
  if (child == 0) _exit(DSetVF(id, 5) ? 0 : 1);
  bool endedUnderLock = false;
  for (int i = 0; i < 30 && !endedUnderLock; ++i) {
    endedUnderLock = waitpid(child, nullptr, WNOHANG) == child;
    usleep(10000);
  }
  float v = -1;
  GetV(id, &v, 0);
  Release();
  EXPECT_FALSE(endedUnderLock) << "the child wrote while the parent held the lock";
  EXPECT_EQ(v, 0.0f);
  int status = 0;
  if (!endedUnderLock) waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
