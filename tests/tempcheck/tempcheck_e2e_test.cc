// Tempcheck against the simulated multi-sensor reference on pseudo-terminals mapped to COM ports.
#include <gtest/gtest.h>

#include "sim/tempcheck/tempcheck_sim.h"
#include "tests/hygrocal/reference_fixture.h"

namespace reference_test {
namespace {

constexpr const char* kFailure = "Etalon Tempcheck : Impossible de communiquer";
constexpr const char* kMeansQuery = "?Tmoyen, ?Hmoyen, ?HomogT, ?HomogH, ?TRosee";
constexpr const char* kFirstNineQuery = "?T1, ?T2, ?T3, ?T4, ?T5, ?T6, ?T7, ?T8, ?T9";
const char* const kSensorChannels[] = {"cT1", "cT2",  "cT3",  "cT4",  "cT5",  "cT6",  "cT7", "cT8",
                                       "cT9", "cT10", "cT11", "cT12", "cT13", "cT14", "cT15"};

sim::TempcheckFaults Means() {
  sim::TempcheckFaults f;
  f.fixed = {
      {"Tmoyen", "23.40"}, {"Hmoyen", "45.1"}, {"HomogT", "0.3"}, {"HomogH", "1.2"}, {"TRosee", "10.9"}};
  return f;
}

class TempcheckTest : public ReferenceTest {
 protected:
  explicit TempcheckTest(int cyclePeriodMs = 50) : ReferenceTest("Tempcheck", cyclePeriodMs) {}

  sim::TempcheckSim& Reference(int n, const sim::TempcheckFaults& faults = {}) {
    MapCom(n);
    refs_.push_back(std::make_unique<sim::TempcheckSim>(sim::PseudoTerminalLine(Link(n), "9600,N,8,1"),
                                                        sim::TempcheckOptions{}, faults));
    EXPECT_TRUE(refs_.back()->Ok());
    return *refs_.back();
  }
  static std::string Parameter() {
    char text[80] = "?";
    GetV(SearchV("Tempcheck"), text, sizeof text);
    return text;
  }

  std::vector<std::unique_ptr<sim::TempcheckSim>> refs_;
};

TEST_F(TempcheckTest, TheFirstPortThatOpensIsUsedAndShownAndTheQueriesRotate) {
  sim::TempcheckSim& com2 = Reference(2);
  EmptyLine(3);
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_EQ(Parameter(), "COM2:9600,N,8,1");
  EXPECT_TRUE(
      WaitUntil([] { return Value("Temper_V") > 15 && Value("cT9") > 15 && Value("cT15") > 15; }, 15000));
  std::vector<std::string> q = com2.Queries();
  q.resize(4);
  EXPECT_EQ(q, (std::vector<std::string>{kMeansQuery, kFirstNineQuery, "?T10, ?T11, ?T12, ?T13, ?T14, ?T15",
                                         kMeansQuery}));
}

TEST_F(TempcheckTest, WithoutAnyPortThatOpensStartUpFails) {
  size_t d = StartDriver("96,N,8,1");
  EXPECT_EQ(ExitCode(d), 1);
  EXPECT_TRUE(InJournal("Aucun port s\xE9rie disponible"));
  EXPECT_LT(SearchV("Temper_V"), 0);
}

TEST_F(TempcheckTest, ExistingVariablesAreTakenOverAndStartAsValidZero) {
  Numeric("HomogT", 7.0f);
  Numeric("Compile_Script", 0.0f);
  EmptyLine(1);
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  Cycles("HomogT", 3);
  EXPECT_TRUE(Shows("HomogT", 0.0f, 1));
  for (const char* c : kSensorChannels) EXPECT_TRUE(Shows(c, 0.0f, 1)) << c;
  EXPECT_TRUE(Shows("Compile_Script", 1.0f, 1));
}

TEST_F(TempcheckTest, TheFirstQueryUpdatesChannelsZeroToFourOnly) {
  sim::TempcheckFaults f = Means();
  for (int i = 1; i <= 9; ++i) f.missingKeys.insert("T" + std::to_string(i));  // query 2 goes unanswered
  sim::TempcheckSim& com1 = Reference(1, f);
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil(
      [] {
        return Shows("Temper_V", 23.4f, 1) && Shows("Humid_V", 45.1f, 1) && Shows("HomogT", 0.3f, 1) &&
               Shows("HomogH", 1.2f, 1) && Shows("TRosee", 10.9f, 1);
      },
      15000));
  EXPECT_TRUE(
      WaitUntil([&] { return com1.Count(kFirstNineQuery) >= 2; }, 15000));  // sent again after ten polls
  for (const char* c : kSensorChannels) EXPECT_TRUE(Shows(c, 0.0f, 1)) << c;
}

TEST_F(TempcheckTest, AZeroIsTakenOnlyAtTheEndOfAnAnswer) {
  sim::TempcheckFaults f;
  f.fixed = {{"T1", "19.0"}, {"T2", "20.0"}, {"T15", "22.5"}};
  sim::TempcheckSim& com1 = Reference(1, f);
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([] { return Shows("cT1", 19.0f, 1) && Shows("cT15", 22.5f, 1); }, 15000));
  f.fixed = {{"T1", "0.0"}, {"T2", "21.5"}, {"T15", "0.0"}};
  com1.SetFaults(f);
  EXPECT_TRUE(WaitUntil([] { return Shows("cT2", 21.5f, 1) && Shows("cT15", 0.0f, 1); }, 15000));
  EXPECT_TRUE(Shows("cT1", 19.0f, 1));
}

TEST_F(TempcheckTest, PartsOfAnAnswerInReadsOfTheirOwnAreNotDecoded) {
  sim::TempcheckFaults f = Means();
  f.splitParts = 2;
  f.splitGapMs = 300;
  sim::TempcheckSim& com1 = Reference(1, f);
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([&] { return com1.Queries().size() >= 4; }, 15000));
  EXPECT_TRUE(Shows("Temper_V", 0.0f, 1));  // "Tmoyen=" is in the first part
  com1.SetFaults(Means());
  EXPECT_TRUE(WaitUntil([] { return Shows("Temper_V", 23.4f, 1); }, 15000));
}

// Nothing goes out before the tenth poll. Polls are counted by the writes of a channel, one a
// cycle: the test makes the variable itself, so that the driver takes it over and every write is
// seen from the first cycle on. When the query comes, the nine cycles before it have been written.
class TempcheckSlowCycleTest : public TempcheckTest {
 protected:
  TempcheckSlowCycleTest() : TempcheckTest(250) {}
};

TEST_F(TempcheckSlowCycleTest, TheFirstQueryGoesOutAtTheTenthPoll) {
  Numeric("Temper_V", 5.0f);
  Writes w({"Temper_V"});
  sim::TempcheckSim& com1 = Reference(1);
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([&] { return !com1.Queries().empty(); }, 30000));
  int cycles = 0;
  while (w.Next(1) >= 0) ++cycles;
  // Not before the tenth poll; the exact poll is the dialogue's unit test (virtual time): here a
  // loaded machine may see the query many cycles late.
  EXPECT_GE(cycles, 9);
  EXPECT_LE(cycles, 40);
  EXPECT_EQ(com1.Queries().front(), kMeansQuery);
}

// 26 series of ten silent polls take 260 cycles: short cycles keep the test short.
class TempcheckFailureTest : public TempcheckTest {
 protected:
  TempcheckFailureTest() : TempcheckTest(20) {}
};

TEST_F(TempcheckFailureTest, SilenceIsReportedAndOnlyZeroThenRunningRestarts) {
  Numeric("Calibration", 1.0f);
  Text("Commentaires");
  Numeric("Marche_Arret", 1.0f);
  sim::TempcheckSim& com1 = Reference(1, Means());
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([] { return Shows("Temper_V", 23.4f, 1); }, 15000));
  sim::TempcheckFaults silent = Means();
  silent.silent = true;
  com1.SetFaults(silent);

  ASSERT_TRUE(WaitUntil([] { return chanmgr_testing::Text("Commentaires") == kFailure; }, 120000));
  EXPECT_TRUE(Shows("Calibration", 0.0f, 1));
  EXPECT_TRUE(InJournal(kFailure));
  EXPECT_TRUE(Shows("Temper_V", 23.4f, 1));

  sim::TempcheckFaults back = Means();
  back.fixed["Tmoyen"] = "30.00";
  com1.SetFaults(back);
  size_t queries = com1.Queries().size();
  Cycles("Temper_V", 15);
  EXPECT_EQ(com1.Queries().size(), queries);  // Marche_Arret still 1: no restart
  Numeric("Marche_Arret", 0.0f);
  Cycles("Temper_V", 5);
  EXPECT_EQ(com1.Queries().size(), queries);
  Numeric("Marche_Arret", 2.0f);
  EXPECT_TRUE(WaitUntil([] { return Shows("Temper_V", 30.0f, 1); }, 15000));
  EXPECT_EQ(com1.Queries()[queries], kMeansQuery);
  EXPECT_TRUE(InJournal("Etalon Tempcheck : nouvel essai"));
}

TEST_F(TempcheckFailureTest, ACalibrationNotRunningIsNotToldAndOneStartedLaterRestarts) {
  Numeric("Calibration", 0.0f);
  Text("Commentaires");
  sim::TempcheckSim& com1 = Reference(1, sim::TempcheckFaults{.silent = true});
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([&] { return InJournal(kFailure); }, 120000));
  EXPECT_EQ(chanmgr_testing::Text("Commentaires"), "");

  com1.SetFaults(Means());
  Numeric("Marche_Arret", 0.0f);  // the calibration program comes after the driver
  Cycles("Temper_V", 3);
  Numeric("Marche_Arret", 1.0f);
  EXPECT_TRUE(WaitUntil([] { return Shows("Temper_V", 23.4f, 1); }, 15000));
}

TEST_F(TempcheckTest, ShowsItsInformationWindowAndQuitsWhenTold) { ShowsItsWindowAndQuitsWhenTold(); }

TEST_F(TempcheckTest, TheSimulatorProgramFeedsTheDriverAsAUserRunsThem) {
  std::string link = Link(1);
  plat::Process sim = plat::StartProcess("\"" QR_BIN_DIR "/tempchecksim\" --link \"" + link +
                                         "\" --temperature -20 --sensors 9 --seconds 120");
  ASSERT_TRUE(plat::testing::WaitForFile(link, sim, 10000));
  MapCom(1);
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil(
      [] {
        return Value("Temper_V") < -18 && Value("Temper_V") > -22 && Value("cT9") < -18 &&
               Value("TRosee") < -20;
      },
      15000));
  EXPECT_TRUE(Shows("cT10", 0.0f, 1));
  sim.Kill();
}

}  // namespace
}  // namespace reference_test
