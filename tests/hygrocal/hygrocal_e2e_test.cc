// Hygrocal against the simulated reference transmitter on a pseudo-terminal mapped to COM1.
#include <gtest/gtest.h>

#include "tests/hygrocal/reference_fixture.h"

namespace reference_test {
namespace {

constexpr const char* kFailure = "Etalon Vaisala: impossible de communiquer";
constexpr int kLongMs = 60000;  // six series take about 110 cycles; room for a loaded machine

sim::TransmitterFaults Reading(float humidity, float temperature) {
  return hygrolog_test::Fixed(humidity, temperature);
}

class HygrocalTest : public ReferenceTest {
 protected:
  HygrocalTest() : ReferenceTest("Hygrocal") {}

  sim::TransmitterSim& Reference(const std::string& settings = "48,E,7,1",
                                 const sim::TransmitterFaults& faults = Reading(45.3f, 22.1f)) {
    MapCom(1);
    sim::TransmitterOptions o;
    o.referenceForm = true;
    sims_.push_back(std::make_unique<sim::TransmitterSim>(sim::PseudoTerminalLine(Link(1), settings), o));
    EXPECT_TRUE(sims_.back()->Ok());
    sims_.back()->SetFaults(faults);
    return *sims_.back();
  }
  static std::string Parameter() {
    char text[80] = "?";
    GetV(SearchV("Hygrocal"), text, sizeof text);
    return text;
  }
};

TEST_F(HygrocalTest, EmptyParameterReadsCom1At4800E71AndCompilesTheScriptOnce) {
  Numeric("Compile_Script", 0.0f);
  sim::TransmitterSim& com1 = Reference();
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 45.3f, 1) && Shows("Temper_V", 22.1f, 1); }, 15000));
  std::vector<std::string> commands = com1.Commands();
  commands.resize(5);
  EXPECT_EQ(commands, (std::vector<std::string>{"S", "SERI H", "UNIT M", "SMODE STOP", "SEND"}));
  EXPECT_TRUE(Shows("Compile_Script", 1.0f, 1));
  EXPECT_EQ(Parameter(), "");
  EXPECT_EQ(com1.Count("ECHO OFF"), 0);
}

TEST_F(HygrocalTest, Parameter96N81ReadsCom1At9600AndShowsAsGiven) {
  Reference("96,N,8,1", Reading(61.5f, 19.5f));
  size_t d = StartDriver("96,N,8,1");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 61.5f, 1) && Shows("Temper_V", 19.5f, 1); }, 15000));
  EXPECT_EQ(Parameter(), "96,N,8,1");
}

TEST_F(HygrocalTest, HumidityAbove100Gives100) {
  sim::TransmitterSim& com1 = Reference("48,E,7,1", Reading(104.0f, 22.1f));
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 100.0f, 1) && Shows("Temper_V", 22.1f, 1); }, 15000));
  com1.SetFaults(Reading(-2.0f, 22.1f));
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 0.0f, 1); }, 5000));
}

TEST_F(HygrocalTest, ValidZeroWithoutAnyAnswer) {
  plat::testing::PtyLine& com1 = EmptyLine(1);
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  Writes w({"Humid_V", "Temper_V"});
  for (int i = 0; i < 6; ++i) ASSERT_GE(w.Next(), 0);
  EXPECT_TRUE(Shows("Humid_V", 0.0f, 1));
  EXPECT_TRUE(Shows("Temper_V", 0.0f, 1));
  EXPECT_EQ(com1.ReadUntil("SERI H\r", 5000).substr(0, 9), "S\rSERI H\r");
}

TEST_F(HygrocalTest, SixSilentSeriesReportTheFailureAndARisingEdgeRestarts) {
  Text("Defaut");
  Numeric("Marche_Arret", 1.0f);
  sim::TransmitterSim& com1 = Reference();
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([] { return Shows("Humid_V", 45.3f, 1); }, 15000));
  sim::TransmitterFaults mute = Reading(45.3f, 22.1f);
  mute.muteMeasurements = true;
  com1.SetFaults(mute);

  ASSERT_TRUE(WaitUntil([] { return chanmgr_testing::Text("Defaut") == kFailure; }, kLongMs));
  EXPECT_TRUE(InJournal(kFailure));
  EXPECT_EQ(com1.Count("S"), 6);  // the first set-up and one after each of five series
  EXPECT_TRUE(Shows("Humid_V", 45.3f, 1));
  EXPECT_TRUE(Shows("Temper_V", 22.1f, 1));

  com1.SetFaults(Reading(50.0f, 20.0f));
  Cycles("Humid_V", 5);  // still running since the failure: no restart
  EXPECT_EQ(com1.Count("S"), 6);
  Numeric("Marche_Arret", 0.0f);
  Cycles("Humid_V", 3);  // seen by at least two polls
  EXPECT_EQ(com1.Count("S"), 6);
  Numeric("Marche_Arret", 1.0f);
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 50.0f, 1) && Shows("Temper_V", 20.0f, 1); }, 15000));
  EXPECT_EQ(com1.Count("S"), 7);
  EXPECT_TRUE(InJournal("Etalon Vaisala: nouvel essai"));
}

TEST_F(HygrocalTest, AReferenceThatNeverAnswersIsReportedToo) {
  Text("Defaut");
  plat::testing::PtyLine& com1 = EmptyLine(1);
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([] { return chanmgr_testing::Text("Defaut") == kFailure; }, kLongMs));
  std::string sent = com1.ReadAvailable();
  size_t setUps = 0;
  for (size_t at = 0; (at = sent.find("S\rSERI H\r", at)) != std::string::npos; ++at) ++setUps;
  EXPECT_EQ(setUps, 6u);
  EXPECT_TRUE(Shows("Humid_V", 0.0f, 1));
}

TEST_F(HygrocalTest, APortThatDoesNotOpenIsReportedAtOnce) {
  Text("Defaut");
  size_t d = StartDriver("");  // COM1 maps to nothing
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([] { return chanmgr_testing::Text("Defaut") == kFailure; }, 10000));
  EXPECT_TRUE(Shows("Temper_V", 0.0f, 1));
  EXPECT_TRUE(drivers_[d].StillRunning());
}

TEST_F(HygrocalTest, SplitAnswersAreLostButTheNextWholeOneCounts) {
  sim::TransmitterSim& com1 = Reference();
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([] { return Shows("Humid_V", 45.3f, 1); }, 15000));
  // The set-up answers must come whole, so the measurements alone are split from now on.
  sim::TransmitterFaults split = Reading(50.0f, 20.0f);
  split.splitParts = 2;
  split.splitGapMs = 300;  // six cycles: each part comes in a read of its own, before ten misses
  com1.SetFaults(split);
  int sent = com1.Count("SEND");
  ASSERT_TRUE(WaitUntil([&] { return com1.Count("SEND") >= sent + 3; }, 15000));
  EXPECT_TRUE(Shows("Humid_V", 45.3f, 1));
  EXPECT_EQ(com1.Count("S"), 1);  // no silence
  com1.SetFaults(Reading(50.0f, 20.0f));
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 50.0f, 1); }, 5000));
}

TEST_F(HygrocalTest, ShowsItsInformationWindowAndQuitsWhenTold) { ShowsItsWindowAndQuitsWhenTold(); }

TEST_F(HygrocalTest, TheSimulatorProgramFeedsTheDriverAsAUserRunsThem) {
  std::string link = Link(1);
  plat::Process sim = plat::StartProcess("\"" QR_BIN_DIR "/hygrosim\" --reference --link \"" + link +
                                         "\" --temperature -20 --humidity 30 --seconds 120");
  ASSERT_TRUE(plat::testing::WaitForFile(link, sim, 10000));
  MapCom(1);
  size_t d = StartDriver("");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil(
      [] {
        return Value("Temper_V") < -18 && Value("Temper_V") > -22 && Value("Humid_V") > 20 &&
               Value("Humid_V") < 40;
      },
      15000));
  sim.Kill();
}

}  // namespace
}  // namespace reference_test
