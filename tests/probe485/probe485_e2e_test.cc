#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/probe485/probe485_fixture.h"

namespace probe485_test {
namespace {

std::string Name(char kind, int address) {
  char name[8];
  std::snprintf(name, sizeof name, "%c%02d", kind, address);
  return name;
}

std::string ThirtyTwoLines() {
  std::string data;
  for (int a = 0; a < 32; ++a)
    data += "L" + std::to_string(a) + "=" + std::to_string(a) + "," + Name('T', a) + "," + Name('H', a) + "\n";
  return data;
}

bool ShowsItsProbe(int a) {
  sim::BusProbe p = FixedProbe(a);
  return Shows(Name('T', a), *p.fixedTemperature, kValid) &&
         Shows(Name('H', a), *p.fixedHumidity, kValid);
}

TEST_F(Probe485Test, WithoutSettingsFileItWritesTheDefaultOneAndPollsProbeZeroOnCom1) {
  std::string link = Link("com1");
  MapCom(1, link);
  auto bus = Bus(link, {FixedProbe(0)});
  size_t d = Start();
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_EQ(plat::testing::ReadBytes(ConfigPath()), probe485::DefaultFileText());
  EXPECT_TRUE(WaitUntil([] { return Shows("T0", 15.0f, kValid) && Shows("H0", 30.0f, kValid); }, 10000));
  EXPECT_TRUE(Shows("P485_COMOPEN", 1.0f, kValid));
  ModuleInfo m{};
  ASSERT_TRUE(GetModuleInfo(LoadedModule(d), &m));
  EXPECT_EQ(m.flags, 3u);
  EXPECT_STREQ(m.name, "Probe485");
}

TEST_F(Probe485Test, DataLinesMakeTheVariablesAsConfigured) {
  WriteConfig(FastConfig("L0=0,T0,H0\nL1=5,,Hum\nL2=7,Tonly\nL3=8,T8,H8\nL5=9,T9,H9\n"));
  std::string link = Link("com2");
  MapCom(2, link);
  sim::BusProbe silent = FixedProbe(8);
  silent.faults.silent = true;
  auto bus = Bus(link, {FixedProbe(0), FixedProbe(5), silent});
  size_t d = Start();
  ASSERT_GE(LoadedModule(d), 0);
  // Every variable is there, in error until its probe answers.
  EXPECT_TRUE(InError("T8"));
  EXPECT_TRUE(InError("H8"));
  EXPECT_TRUE(WaitUntil([] { return Shows("Hum", 35.0f, kValid) && Shows("H0", 30.0f, kValid); }, 10000));
  EXPECT_LT(SearchV("Tonly"), 0);  // a line with one comma is skipped ...
  EXPECT_LT(SearchV("T9"), 0);     // ... and the gap after L3 ends the list
  EXPECT_GE(bus->RequestTimes(5).size(), 1u);
  EXPECT_TRUE(bus->RequestTimes(7).empty());
  EXPECT_TRUE(bus->RequestTimes(9).empty());
  EXPECT_TRUE(InError("T8"));
}

TEST_F(Probe485Test, ThirtyTwoProbesOnOneLineAndOneFallingSilent) {
  WriteConfig(FastConfig(ThirtyTwoLines()));
  std::string link = Link("com2");
  MapCom(2, link);
  std::vector<sim::BusProbe> probes;
  for (int a = 0; a < 32; ++a) probes.push_back(FixedProbe(a, a % 2 ? sim::AnswerFormat::Short : sim::AnswerFormat::Percent));
  auto bus = Bus(link, probes);
  size_t d = Start();
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([] {
    for (int a = 0; a < 32; ++a)
      if (!ShowsItsProbe(a)) return false;
    return true;
  }, 20000)) << "every variable right";

  bus->SetFaults(5, {true, false, 0});
  EXPECT_TRUE(WaitUntil([] { return InError("T05") && InError("H05"); }, 20000));
  const uint64_t inError = sim::SteadyMs();
  size_t before = bus->RequestTimes(5).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(6500));
  auto silent = bus->RequestTimes(5);
  // Once in error: three attempts per query, a query every Retry_Time (2 s) at most.
  std::vector<uint64_t> queries;
  for (size_t i = before; i < silent.size(); ++i)
    if (queries.empty() || silent[i] - silent[i - 1] > 1000) queries.push_back(silent[i]);
  EXPECT_LE(queries.size(), 4u);
  EXPECT_GE(queries.size(), 2u);
  for (size_t i = 1; i < queries.size(); ++i) EXPECT_GT(queries[i] - queries[i - 1], 1900u);
  EXPECT_LE(silent.size() - before, 3 * queries.size() + 3);  // plus a query running at the start
  // The others go on at their own rate, each query of the silent one delaying them once.
  for (int a : {0, 4, 6, 31}) {
    auto times = bus->RequestTimes(a);
    std::vector<uint64_t> recent;
    for (uint64_t t : times)
      if (t >= inError) recent.push_back(t);
    ASSERT_GE(recent.size(), 3u) << "probe " << a;
    for (size_t i = 1; i < recent.size(); ++i) EXPECT_GT(recent[i] - recent[i - 1], 900u) << "probe " << a;
    EXPECT_TRUE(ShowsItsProbe(a));
  }

  bus->SetFaults(5, {});
  EXPECT_TRUE(WaitUntil([] { return ShowsItsProbe(5); }, 10000)) << "the first good answer";
}

TEST_F(Probe485Test, ThePortDisappearsAndComesBack) {
  WriteConfig(FastConfig("L0=1,Ta,Ha\nL1=2,Tb,Hb\n"));
  std::string link = Link("com2");
  MapCom(2, link);
  auto bus = Bus(link, {FixedProbe(1), FixedProbe(2)});
  size_t d = Start();
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([] { return Shows("Ha", 31.0f, kValid) && Shows("Tb", 15.2f, kValid); }, 10000));
  EXPECT_TRUE(Shows("P485_COMOPEN", 1.0f, kValid));

  bus.reset();  // the adapter is pulled
  EXPECT_TRUE(WaitUntil([] { return Shows("P485_COMOPEN", 0.0f, kValid); }, 10000));
  EXPECT_TRUE(WaitUntil([] { return InError("Ta") && InError("Ha") && InError("Tb") && InError("Hb"); }, 15000));

  sim::BusProbe back = FixedProbe(1);
  back.fixedHumidity = 55.5f;
  bus = Bus(link, {back, FixedProbe(2)});  // and plugged back
  EXPECT_TRUE(WaitUntil([] { return Shows("Ha", 55.5f, kValid) && Shows("Hb", 32.0f, kValid); }, 15000));
  EXPECT_TRUE(Shows("P485_COMOPEN", 1.0f, kValid));
  EXPECT_TRUE(drivers_[d].StillRunning());
}

TEST_F(Probe485Test, ASecondInstanceHasItsOwnComOpenVariableAndSharesTheProbes) {
  WriteConfig(FastConfig("L0=3,Tshared,Hshared\n"));
  std::string first = Link("first"), second = Link("second");
  auto bus1 = Bus(first, {FixedProbe(3)});
  auto bus2 = Bus(second, {FixedProbe(3)});
  MapCom(2, first);
  size_t a = Start();
  ASSERT_GE(LoadedModule(a), 0);
  MapCom(2, second);  // the second instance's COM2 is another line
  size_t b = Start();
  ASSERT_GE(LoadedModule(b), 0);
  EXPECT_TRUE(WaitUntil([] { return Shows("P485_COMOPEN", 1.0f, kValid) && Shows("P485_COMOPEN1", 1.0f, kValid); }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return !bus1->RequestTimes(3).empty() && !bus2->RequestTimes(3).empty(); }, 10000));
  // The second start put the shared variables in error again; the next answer clears it.
  EXPECT_TRUE(WaitUntil([] { return Shows("Hshared", 33.0f, kValid); }, 10000));
  EXPECT_LT(SearchV("Hshared_1"), 0);
  EXPECT_LT(SearchV("P485_COMOPEN_1"), 0);
  ModuleInfo m{};
  ASSERT_TRUE(GetModuleInfo(LoadedModule(b), &m));
  EXPECT_STREQ(m.name, "Probe485");
}

TEST_F(Probe485Test, QuitEndsWithCodeZeroAndTheWindowComesOnRequest) {
  WriteConfig(FastConfig("L0=1,Ta,Ha\n"));
  std::string link = Link("com2");
  MapCom(2, link);
  auto bus = Bus(link, {FixedProbe(1)});
  size_t d = Start();
  int id = LoadedModule(d);
  ASSERT_GE(id, 0);
  ASSERT_TRUE(WaitUntil([] { return Shows("Ha", 31.0f, kValid); }, 10000));
  // Without a user the headless window closes by itself; it is written down.
  ASSERT_TRUE(PostModuleMessage(id, kMsgShow));
  EXPECT_TRUE(WaitUntil([&] {
    return plat::testing::ReadBytes(WindowLog()).find("window\tProbe485 v 1.2") != std::string::npos;
  }, 10000));
  size_t queries = bus->RequestTimes(1).size();
  EXPECT_TRUE(WaitUntil([&] { return bus->RequestTimes(1).size() > queries; }, 10000)) << "still polling";
  ASSERT_TRUE(PostModuleMessage(id, kMsgQuit));
  EXPECT_EQ(ExitCode(d), 0);
}

TEST_F(Probe485Test, ItEndsWhenTheVariableManagerEnds) {
  WriteConfig(FastConfig("L0=1,Ta,Ha\n"));
  size_t d = Start();
  ASSERT_GE(LoadedModule(d), 0);
  instance_.Stop();
  EXPECT_EQ(ExitCode(d), 1);
}

TEST_F(Probe485Test, ANameTooLongForTheTableLeavesOnlyThatMeasurementWithoutVariable) {
  WriteConfig(FastConfig("L0=1,Temperature_of_the_hall_A,Ha\n"));
  std::string link = Link("com2");
  MapCom(2, link);
  auto bus = Bus(link, {FixedProbe(1)});
  size_t d = Start();
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([] { return Shows("Ha", 31.0f, kValid); }, 10000));
  EXPECT_NE(Journal().find("CreateV \"Temperature_of_the_hall_A\""), std::string::npos);
}

TEST_F(Probe485Test, ASettingsFileThatCannotBeWrittenIsReportedAndTheDriverStillRuns) {
  std::filesystem::remove_all(DriverFolder());
  size_t d = Start();
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([&] { return Journal().find("Probe485: cannot write ") != std::string::npos; }, 10000));
  EXPECT_TRUE(WaitUntil([] { return Shows("P485_COMOPEN", 0.0f, kValid); }, 10000));  // made after loading
  EXPECT_TRUE(drivers_[d].StillRunning());
}

TEST(Probe485Alone, WithoutVariableManagerItEndsWithCodeOne) {
  std::string cmd = std::string("QR_INSTANCE=probe485-nobody-") + std::to_string(getpid()) + " \"" + QR_BIN_DIR +
                    "/Probe485\" 2> /dev/null";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(Probe485Alone, HelpAnswersAtOnce) {
  plat::testing::TempDir dir;
  std::string out = dir / "help.txt";
  std::string cmd = std::string("sh -c '\"") + QR_BIN_DIR + "/Probe485\" --help > " + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string help = plat::testing::ReadBytes(out);
  EXPECT_NE(help.find("QR_Probe485.ini"), std::string::npos);
  EXPECT_NE(help.find("Usage:"), std::string::npos);
}

}  // namespace
}  // namespace probe485_test
