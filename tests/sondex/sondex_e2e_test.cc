// Sondex as a real process on a private variable manager, its probes simulated on
// pseudo-terminals mapped to COM ports.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/pty_line.h"
#include "sim/sondex/probe_sim.h"
#include "tests/drivercore/driver_fixture.h"

namespace sondex_test {

using chanmgr_testing::Text;
using chanmgr_testing::Value;
namespace {

using drvtest::WaitUntil;

sim::ProbeFaults Fixed(float temperature) {
  sim::ProbeFaults f;
  f.temperature = temperature;
  return f;
}

class SondexTest : public drvtest::DriverFixture {
 protected:
  SondexTest() : DriverFixture({.period500 = 100}) {}

  void SetUp() override {
    DriverFixture::SetUp();
    // Every port a scan may try is the test's own or nothing, never this machine's.
    for (int n = 1; n <= 4; ++n) setenv(("QR_COM" + std::to_string(n)).c_str(), "none", 1);
    setenv("QR_PORTMAP", (dir_ / "ports.ini").c_str(), 1);
    setenv("QR_UI", "headless", 1);
  }

  std::string Link(int n) const { return dir_ / ("com" + std::to_string(n)); }
  void MapCom(int n) { setenv(("QR_COM" + std::to_string(n)).c_str(), Link(n).c_str(), 1); }

  // A probe on COMn at 19200,N,8,1, a reading every periodMs.
  sim::ProbeSim& Probe(int n, const sim::ProbeFaults& faults, uint32_t periodMs = 250) {
    MapCom(n);
    sim::ProbeOptions options;
    options.periodMs = periodMs;
    probes_.push_back(
        std::make_unique<sim::ProbeSim>(sim::PseudoTerminalLine(Link(n), "19,N,8,1"), options, faults));
    EXPECT_TRUE(probes_.back()->Ok());
    return *probes_.back();
  }
  plat::testing::PtyLine& EmptyLine(int n) {
    MapCom(n);
    lines_.push_back(std::make_unique<plat::testing::PtyLine>(Link(n)));
    return *lines_.back();
  }

  bool Shows(float value, int state) {
    int s = 0;
    float v = Value("Sondex_T", &s);
    return s == state && v == value;
  }
  // A started driver that found its probe.
  void Running(const std::string& parameter) {
    size_t d = Start(parameter);
    ASSERT_GE(LoadedModule(d), 0) << "exit code " << ExitCode(d, 0);
  }

  std::vector<std::unique_ptr<sim::ProbeSim>> probes_;
  std::vector<std::unique_ptr<plat::testing::PtyLine>> lines_;
};

TEST_F(SondexTest, BarePortUsesOnlyThatPortAt19200N81) {
  plat::testing::PtyLine& com1 = EmptyLine(1);
  sim::ProbeSim& com3 = Probe(3, Fixed(33.3f));
  Probe(4, Fixed(44.4f));
  size_t d = Start("COM3");
  int module = LoadedModule(d);
  ASSERT_GE(module, 0);
  EXPECT_EQ(Text("Sondex"), "COM3:19,N,8,1");
  EXPECT_TRUE(WaitUntil([&] { return Shows(33.3f, 1); }));
  termios t{};
  ASSERT_TRUE(com1.LineSettings(&t));
  EXPECT_NE(cfgetospeed(&t), B19200);  // never opened
  EXPECT_EQ(com1.ReadAvailable(), "");
  EXPECT_EQ(com3.Received(), 0u);  // the driver only listens

  ASSERT_TRUE(PostModuleMessage(module, kMsgQuit));
  EXPECT_EQ(ExitCode(d), 0);
}

TEST_F(SondexTest, ScanFindsTheProbeOnTheSecondPortAndReadsANegativeTemperature) {
  EmptyLine(1);
  Probe(2, Fixed(-5.2f));
  Running("");
  EXPECT_EQ(Text("Sondex"), "COM2:19,N,8,1");
  EXPECT_TRUE(WaitUntil([&] { return Shows(-5.2f, 1); }));
}

TEST_F(SondexTest, ProbeReadingATrueZeroIsFoundAndPublished) {
  sim::ProbeSim& com1 = Probe(1, Fixed(0.0f));
  Running("");
  EXPECT_TRUE(Shows(0.0f, 1));
  com1.SetFaults(Fixed(0.5f));
  EXPECT_TRUE(WaitUntil([&] { return Shows(0.5f, 1); }));
  com1.SetFaults(Fixed(0.0f));
  EXPECT_TRUE(WaitUntil([&] { return Shows(0.0f, 1); }));
}

TEST_F(SondexTest, ReadingSplitOverPollsIsCompleted) {
  sim::ProbeFaults split = Fixed(23.45f);
  split.splitAt = 6;  // "+023,4", then "5 " three polls later
  split.splitGapMs = 300;
  Probe(1, split, 600);
  Running("");
  EXPECT_TRUE(WaitUntil([&] { return Shows(23.45f, 1); }));
}

TEST_F(SondexTest, GarbageAroundTheReadingsIsIgnored) {
  sim::ProbeFaults noisy = Fixed(18.75f);
  noisy.garbage = true;
  Probe(1, noisy);
  Running("");
  EXPECT_TRUE(WaitUntil([&] { return Shows(18.75f, 1); }));
}

// Readings with two digits before the comma, or none at all: after ten cycles the last value is
// in error; the probe is heard again as soon as it sends proper readings.
class SondexLosesItsProbe : public SondexTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SondexLosesItsProbe, LastValueInErrorUntilProperReadingsCome) {
  sim::ProbeSim& com1 = Probe(1, Fixed(21.5f));
  Running("");
  ASSERT_TRUE(WaitUntil([&] { return Shows(21.5f, 1); }));
  sim::ProbeFaults lost = Fixed(23.45f);
  (GetParam() ? lost.twoDigits : lost.silent) = true;
  com1.SetFaults(lost);
  EXPECT_TRUE(WaitUntil([&] { return Shows(21.5f, 2); }));
  com1.SetFaults(Fixed(22.5f));
  EXPECT_TRUE(WaitUntil([&] { return Shows(22.5f, 1); }));
}

INSTANTIATE_TEST_SUITE_P(TwoDigitsOrSilent, SondexLosesItsProbe, ::testing::Bool());

TEST_F(SondexTest, StartUpFailures) {
  size_t none = Start("");
  EXPECT_EQ(ExitCode(none), 1);
  EXPECT_NE(Journal().find("Aucun port s\xE9rie disponible"), std::string::npos);

  EmptyLine(2);
  Probe(3, Fixed(20.0f));
  size_t silent = Start("COM2");
  EXPECT_EQ(ExitCode(silent), 1);
  EXPECT_NE(Journal().find("Pas de communication"), std::string::npos);

  size_t otherSpeed = Start("COM3:96,N,8,1");
  EXPECT_EQ(ExitCode(otherSpeed), 1);
  EXPECT_LT(SearchV("Sondex_T"), 0);
}

}  // namespace
}  // namespace sondex_test
