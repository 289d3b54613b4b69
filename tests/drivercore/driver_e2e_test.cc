// The driver skeleton end to end: the test driver as a real process on a private variable
// manager whose cycle event comes every 50 ms.
#include <signal.h>

#include "platform/thread_queue.h"
#include "tests/drivercore/driver_fixture.h"

namespace drvtest {
namespace {

class Driver : public DriverFixture {};

TEST_F(Driver, ParameterStringAndOnlyList) {
  size_t a = Start("COM2:9600,N,8,1&only:Temper_V,humid_v");
  int id = LoadedModule(a);
  ASSERT_GE(id, 0);
  EXPECT_EQ(Text("QrTestDriver"), "COM2:9600,N,8,1");
  EXPECT_EQ(Log(a).front(), "open [COM2:9600,N,8,1] session 0 debug 0");
  ASSERT_TRUE(WaitUntil([&] { return Value("Humid_V") >= 1.5f; }));
  EXPECT_GE(Value("Temper_V"), 1.0f);
  EXPECT_LT(SearchV("Consigne_V"), 0);
  EXPECT_LT(SearchV("Texte_V"), 0);
  EXPECT_EQ(CountPrefix(a, "read 2"), 0);  // channels left out are never read
  EXPECT_EQ(CountPrefix(a, "read 4"), 0);
  ModuleInfo m{};
  ASSERT_TRUE(GetModuleInfo(id, &m));
  EXPECT_EQ(m.flags, 1u | 2u);
  EXPECT_EQ(m.session, 0);
  ASSERT_TRUE(PostModuleMessage(id, kMsgQuit));
  EXPECT_EQ(ExitCode(a), 0);
  ModuleInfo gone{};
  ASSERT_TRUE(WaitUntil([&] { return !GetModuleInfo(id, &gone) || gone.pid != drivers_[a].Pid(); }));

  size_t b = Start("&only:Texte_V");
  ASSERT_GE(LoadedModule(b), 0);
  EXPECT_EQ(Log(b).front(), "open [] session 0 debug 0");
  ASSERT_TRUE(WaitUntil([&] { return Text("Texte_V").rfind("cycle ", 0) == 0; }));
  EXPECT_EQ(Text("QrTestDriver"), "");
}

TEST_F(Driver, SessionArgumentMeansNoParameterAndDebugModeIsSeen) {
  int dbg = CreateV("_DebugMode_", kTypeNumeric, false);
  float one = 1;
  ASSERT_TRUE(SetV(dbg, &one, true, 0, 0));
  size_t a = Start("/session 3");
  ASSERT_GE(LoadedModule(a), 0);
  EXPECT_EQ(Log(a).front(), "open [] session 0 debug 1");
  ASSERT_TRUE(WaitUntil([&] { return Text("Texte_V").rfind("cycle ", 0) == 0; }));  // all channels
  EXPECT_GE(SearchV("Consigne_V"), 0);
}

TEST_F(Driver, SecondInstanceCarriesTheSessionSuffix) {
  size_t a = Start("COM1");
  ASSERT_GE(LoadedModule(a), 0);
  size_t b = Start("COM2");
  int idB = LoadedModule(b);
  ASSERT_GE(idB, 0);
  EXPECT_EQ(Log(b).front(), "open [COM2] session 1 debug 0");
  EXPECT_EQ(Text("QrTestDriver"), "COM1");
  EXPECT_EQ(Text("QrTestDriver_1"), "COM2");
  for (const char* n : {"Temper_V_1", "Humid_V_1", "Consigne_V_1", "Texte_V_1"})
    EXPECT_GE(SearchV(n), 0) << n;
  ModuleInfo m{};
  ASSERT_TRUE(GetModuleInfo(idB, &m));
  EXPECT_EQ(m.session, 1);
  ASSERT_TRUE(WaitUntil([&] { return Value("Temper_V_1") >= 1.0f; }));
}

TEST_F(Driver, LongProgramNameIsCutTo22Characters) {
  size_t a = Start("x", "", CopyAs("AbcdefghijKlmnopqrstUvw"));
  ASSERT_GE(LoadedModule(a), 0);
  EXPECT_EQ(Text("AbcdefghijKlmnopqrstUv"), "x");
  size_t b = Start("y", "", dir_ / "AbcdefghijKlmnopqrstUvw");
  ASSERT_GE(LoadedModule(b), 0);
  EXPECT_EQ(Text("AbcdefghijKlmnopqrstUv_1"), "y");
}

TEST_F(Driver, SelfReleaseIsTestedEveryCycleUnlessTheFlagSaysNo) {
  // One after the other: two instances starting at the same moment may count each other.
  size_t plain = Start("", "");
  int idPlain = LoadedModule(plain);
  ASSERT_GE(idPlain, 0);
  size_t keep = Start("", "keep");
  int idKeep = LoadedModule(keep);
  ASSERT_GE(idKeep, 0);
  ModuleInfo m{};
  ASSERT_TRUE(GetModuleInfo(idKeep, &m));
  EXPECT_EQ(m.flags, 3u);
  ASSERT_TRUE(ReleaseModule(idPlain));
  ASSERT_TRUE(ReleaseModule(idKeep));
  EXPECT_EQ(ExitCode(plain), 0);
  EXPECT_EQ(Log(plain).back(), "close");
  int polls = CountPrefix(keep, "poll");
  ASSERT_TRUE(WaitUntil([&] { return CountPrefix(keep, "poll") >= polls + 5; }));
  EXPECT_EQ(Count(keep, "close"), 0);
  EXPECT_TRUE(drivers_[keep].StillRunning());
}

TEST_F(Driver, ChangeMessagesReachOnlyTheDriversOwnChannels) {
  size_t a = Start("");
  int id = LoadedModule(a);
  ASSERT_GE(id, 0);
  ModuleInfo m{};
  ASSERT_TRUE(GetModuleInfo(id, &m));
  int foreign = CreateV("Foreign_V", kTypeNumeric, false);
  ASSERT_GE(foreign, 0);
  ASSERT_TRUE(plat::PostThreadMessage(m.threadId, kMsgChange, foreign, 0x41200000));
  ASSERT_TRUE(plat::PostThreadMessage(m.threadId, kMsgChange, GetMAXVAR() + 7, 0x41200000));
  int consigne = SearchV("Consigne_V");
  float v = 12.5f;
  ASSERT_TRUE(SetV(consigne, &v, true, 0, 0));
  std::string expect = "message 2 " + std::to_string(consigne) + " 12.500000";
  ASSERT_TRUE(WaitUntil([&] { return Count(a, expect) == 1; }));
  EXPECT_EQ(CountPrefix(a, "message"), 1);  // foreign and out of range: ignored
}

TEST_F(Driver, ShowMessageCallsTheWindowHookEachTime) {
  size_t a = Start("");
  int id = LoadedModule(a);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(PostModuleMessage(id, kMsgShow));
  ASSERT_TRUE(PostModuleMessage(id, kMsgShow));
  EXPECT_TRUE(WaitUntil([&] { return Count(a, "show") == 2; }));
}

TEST_F(Driver, ReadErrorWritesTheValueAndMarksItEveryCycle) {
  size_t a = Start("", "readfail");
  ASSERT_GE(LoadedModule(a), 0);
  // The driver writes the value and then marks it, so a look in between sees it valid: wait for
  // both together.
  int state = 0;
  float first = 0;
  ASSERT_TRUE(WaitUntil([&] { return (first = Value("Temper_V", &state)) >= 2.0f && state == kInError; }));
  ASSERT_TRUE(WaitUntil([&] {
    return Value("Temper_V", &state) >= first + 2.0f && state == kInError;
  }));  // written again, and in error again
  Value("Humid_V", &state);
  EXPECT_EQ(state, kValid);
}

TEST_F(Driver, RefusedParametersAreOfferedAgainUntilTaken) {
  size_t a = Start("", "refuse=3");
  ASSERT_GE(LoadedModule(a), 0);
  int temper = SearchV("Temper_V");
  ASSERT_TRUE(PostParamsV(temper, "Gain=2"));
  ASSERT_TRUE(WaitUntil([&] { return Count(a, "params 0 [Gain=2] taken") == 1; }));
  EXPECT_EQ(Count(a, "params 0 [Gain=2] refused"), 3);
  EXPECT_FALSE(NewParamsV(temper));
  int polls = CountPrefix(a, "poll");
  ASSERT_TRUE(WaitUntil([&] { return CountPrefix(a, "poll") >= polls + 3; }));
  EXPECT_EQ(CountPrefix(a, "params"), 4);  // nothing offered once taken
  // Each refusal came in a cycle of its own.
  auto log = Log(a);
  int cyclesWithOffers = 0;
  bool offered = false;
  for (const auto& l : log) {
    if (l.rfind("poll", 0) == 0) offered = false;
    if (l.rfind("params", 0) == 0 && !offered) offered = true, ++cyclesWithOffers;
  }
  EXPECT_EQ(cyclesWithOffers, 4);
}

TEST_F(Driver, QuitMessageClosesTheDeviceAndEndsWithZero) {
  size_t a = Start("");
  int id = LoadedModule(a);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(PostModuleMessage(id, kMsgQuit));
  EXPECT_EQ(ExitCode(a), 0);
  EXPECT_EQ(Count(a, "close"), 1);
}

TEST_F(Driver, CrashIsReportedAndEndsWithTheSignalCode) {
  size_t a = Start("", "crash");
  ASSERT_GE(LoadedModule(a), 0);
  float v = 666;
  ASSERT_TRUE(SetV(SearchV("Consigne_V"), &v, true, 0, 0));
  EXPECT_EQ(ExitCode(a), 128 + SIGSEGV);
  EXPECT_EQ(Count(a, "close"), 0);
  ASSERT_TRUE(WaitUntil([&] { return Journal().find("QrTestDriver") != std::string::npos; }));
  EXPECT_NE(Journal().find("QrTestDriver[1] exception: signal 11"), std::string::npos) << Journal();
}

TEST_F(Driver, StartupFailuresEndWithOneAndTheirMessage) {
  size_t open = Start("", "openfail");
  EXPECT_EQ(ExitCode(open), 1);
  EXPECT_NE(Journal().find("Aucun port s\xE9rie disponible"), std::string::npos) << Journal();
  EXPECT_LT(SearchV("QrTestDriver"), 0);  // no module variable before the device opened

  size_t reg = Start("", "longname");
  EXPECT_EQ(ExitCode(reg), 1);
  // The suffix depends on whether the manager has swept the first, ended module yet.
  EXPECT_TRUE(WaitUntil([&] {
    return Journal().find("CreateV \"Temper_V_with_a_far_too_long_name") != std::string::npos;
  })) << Journal();
}

TEST_F(Driver, HelpNeedsNoVariableManager) {
  instance_.Stop();
  size_t a = Start("--help");
  EXPECT_EQ(ExitCode(a), 0);
}

TEST_F(Driver, WithoutVariableManagerTheDriverEndsWithOneBeforeOpeningTheDevice) {
  instance_.Stop();
  size_t a = Start("COM1");
  EXPECT_EQ(ExitCode(a), 1);
  EXPECT_TRUE(Log(a).empty());  // the cycle event is the first thing it needs
}

TEST_F(Driver, EndOfTheVariableManagerEndsTheDriverWithOne) {
  size_t a = Start("");
  ASSERT_GE(LoadedModule(a), 0);
  instance_.Stop();
  EXPECT_EQ(ExitCode(a), 1);
}

// The watchdog in real time: the cycle event never comes (its period is far longer than the
// test), so after 6 s the driver with the watchdog ends; the one without it waits on.
class DriverWithoutCycles : public DriverFixture {
 protected:
  DriverWithoutCycles() : DriverFixture(Options()) {}
  static chanmgr_testing::InstanceOptions Options() {
    chanmgr_testing::InstanceOptions o;
    o.period500 = 600000;
    return o;
  }
};

TEST_F(DriverWithoutCycles, WatchdogEndsTheDriverOnlyWhenEnabled) {
  // The watch starts after the process does, so it cannot end it sooner than 6 s after this.
  auto start = std::chrono::steady_clock::now();
  size_t watched = Start("");
  ASSERT_GE(LoadedModule(watched), 0);
  size_t free = Start("", "nowatchdog");
  ASSERT_GE(LoadedModule(free), 0);
  EXPECT_EQ(ExitCode(watched, 6000 + kPatienceMs), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5990));
  EXPECT_NE(Journal().find("Driver Timing error"), std::string::npos) << Journal();
  EXPECT_EQ(Count(watched, "close"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(drivers_[free].StillRunning());
  EXPECT_EQ(CountPrefix(free, "poll"), 0);
}

}  // namespace
}  // namespace drvtest
