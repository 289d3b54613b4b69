// Multilog as a real process on a private variable manager, its loggers simulated on
// pseudo-terminals mapped to COM ports.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/pty_line.h"
#include "sim/multilog/logger_sim.h"
#include "tests/drivercore/driver_fixture.h"

namespace multilog_test {

using chanmgr_testing::Text;
using chanmgr_testing::Value;
namespace {

using drvtest::WaitUntil;

// The logger's own pace, as in the field.
const chanmgr_testing::InstanceOptions kTicks = {.period500 = 100, .period100 = 100};

// Fixed answers, so that a test knows what the driver must publish: channel c answers 100 + c
// tenths unless given here.
sim::LoggerFaults Fixed(std::vector<int> tenths = {}) {
  sim::LoggerFaults f;
  for (int c = 0; c < sim::kLoggerChannels; ++c)
    f.tenths[c] = c < static_cast<int>(tenths.size()) ? tenths[c] : 100 + c;
  return f;
}

std::string Channel(int c) { return "Multilog_T" + std::to_string(c + 1); }

class MultilogTest : public drvtest::DriverFixture {
 protected:
  MultilogTest() : DriverFixture(kTicks) {}

  void SetUp() override {
    DriverFixture::SetUp();
    // Every port a scan may try is the test's own or nothing, never this machine's.
    for (int n = 1; n <= 4; ++n) setenv(("QR_COM" + std::to_string(n)).c_str(), "none", 1);
    setenv("QR_PORTMAP", (dir_ / "ports.ini").c_str(), 1);
    setenv("QR_UI", "headless", 1);
    setenv("QR_UI_LOG", (dir_ / "windows.log").c_str(), 1);
  }

  std::string Link(int n) const { return dir_ / ("com" + std::to_string(n)); }
  void MapCom(int n) { setenv(("QR_COM" + std::to_string(n)).c_str(), Link(n).c_str(), 1); }

  // A logger on COMn at 4800,N,8,1.
  sim::LoggerSim& Logger(int n, const sim::LoggerFaults& faults = Fixed()) {
    MapCom(n);
    loggers_.push_back(std::make_unique<sim::LoggerSim>(sim::PseudoTerminalLine(Link(n), "48,N,8,1"),
                                                        sim::LoggerOptions{}, faults));
    EXPECT_TRUE(loggers_.back()->Ok());
    return *loggers_.back();
  }
  // A line on COMn with nothing at its far end.
  plat::testing::PtyLine& EmptyLine(int n) {
    MapCom(n);
    lines_.push_back(std::make_unique<plat::testing::PtyLine>(Link(n)));
    return *lines_.back();
  }

  bool Shows(int channel, float value, int state) {
    int s = 0;
    float v = Value(Channel(channel).c_str(), &s);
    return s == state && v == value;
  }
  bool AllInState(int state) {
    for (int c = 0; c < sim::kLoggerChannels; ++c) {
      int s = 0;
      Value(Channel(c).c_str(), &s);
      if (s != state) return false;
    }
    return true;
  }

  // The run/stop variable as the calibration program writes it.
  void SetRun(int id, float value) { ASSERT_TRUE(SetV(id, &value, true, 0, 0)); }

  std::vector<std::unique_ptr<sim::LoggerSim>> loggers_;
  std::vector<std::unique_ptr<plat::testing::PtyLine>> lines_;
};

TEST_F(MultilogTest, EmptyParameterScansAt4800N81AndTheModuleVariableShowsThePortUsed) {
  plat::testing::PtyLine& com1 = EmptyLine(1);
  sim::LoggerSim& com2 = Logger(2, Fixed({235, -12}));
  plat::testing::PtyLine& com3 = EmptyLine(3);
  size_t d = Start("");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_EQ(Text("Multilog"), "COM2:48,N,8,1");
  EXPECT_EQ(com1.ReadAvailable(), "A?MOD\rA?MOD\r");  // silent: asked again once, then left
  EXPECT_EQ(com3.ReadAvailable(), "");
  termios t{};
  ASSERT_TRUE(com1.LineSettings(&t));
  EXPECT_EQ(cfgetospeed(&t), B4800);

  EXPECT_TRUE(WaitUntil([&] { return Shows(0, 23.5f, 1) && Shows(1, -1.2f, 1) && Shows(7, 10.7f, 1); }));
  std::vector<std::string> commands = com2.Commands();
  ASSERT_GE(commands.size(), 9u);
  commands.resize(9);
  EXPECT_EQ(commands, (std::vector<std::string>{"A?MOD", "A?X  ", "B?X  ", "C?X  ", "D?X  ", "E?X  ", "F?X  ",
                                                "G?X  ", "H?X  "}));
}

TEST_F(MultilogTest, ValuesFollowTheLoggerChannelByChannel) {
  sim::LoggerSim& com1 = Logger(1, Fixed({235}));
  size_t d = Start("");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([&] { return Shows(0, 23.5f, 1); }));
  com1.SetFaults(Fixed({-12, 55}));
  EXPECT_TRUE(WaitUntil([&] { return Shows(0, -1.2f, 1) && Shows(1, 5.5f, 1); }));
  for (int c = 2; c < sim::kLoggerChannels; ++c) EXPECT_TRUE(Shows(c, (100 + c) / 10.0f, 1)) << c;
}

TEST_F(MultilogTest, ModelNameWithoutItsBlankIsNotTheLogger) {
  sim::LoggerFaults noBlank = Fixed();
  noBlank.noBlank = true;
  Logger(1, noBlank);
  EmptyLine(2);
  size_t d = Start("");
  EXPECT_EQ(ExitCode(d), 1);
  EXPECT_NE(Journal().find("Erreur de communication"), std::string::npos);
  EXPECT_LT(SearchV("Multilog_T1"), 0);
}

TEST_F(MultilogTest, LoggerAtAnotherSpeedIsNotFound) {
  sim::LoggerSim& com1 = Logger(1);
  size_t d = Start("96,N,8,1");
  EXPECT_EQ(ExitCode(d), 1);
  EXPECT_NE(Journal().find("Erreur de communication"), std::string::npos);
  EXPECT_GT(com1.LostBytes(), 0u);
}

TEST_F(MultilogTest, WithoutAnyPortStartUpFails) {
  size_t d = Start("");
  EXPECT_EQ(ExitCode(d), 1);
  EXPECT_NE(Journal().find("Aucun port s\xE9rie disponible"), std::string::npos);
}

TEST_F(MultilogTest, SilentLoggerFailsAndEachNonZeroRunChangeRestartsItAtChannelA) {
  int run = CreateV("Marche_Arret", kTypeNumeric, false);
  ASSERT_GE(run, 0);
  SetRun(run, 0.0f);
  sim::LoggerSim& com1 = Logger(1, Fixed({235}));
  size_t d = Start("");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([&] { return Shows(0, 23.5f, 1) && Shows(7, 10.7f, 1); }));

  sim::LoggerFaults silent = Fixed({235});
  silent.silent = true;
  com1.SetFaults(silent);
  ASSERT_TRUE(WaitUntil([&] { return AllInState(2); }));
  EXPECT_TRUE(Shows(0, 23.5f, 2));  // the last value, in error
  EXPECT_TRUE(drivers_[d].StillRunning());

  // 0 to 1: the port is opened again and reading starts at channel A.
  com1.SetFaults(Fixed({240}));
  int before = static_cast<int>(com1.Commands().size());
  SetRun(run, 1.0f);
  ASSERT_TRUE(WaitUntil([&] { return Shows(0, 24.0f, 1) && AllInState(1); }));
  EXPECT_EQ(com1.Commands()[static_cast<size_t>(before)], "A?X  ");

  // 1 to 2, still running: the change restarts a failed logger again.
  com1.SetFaults(silent);
  ASSERT_TRUE(WaitUntil([&] { return AllInState(2); }));
  com1.SetFaults(Fixed({250}));
  before = static_cast<int>(com1.Commands().size());
  SetRun(run, 2.0f);
  ASSERT_TRUE(WaitUntil([&] { return Shows(0, 25.0f, 1) && AllInState(1); }));
  EXPECT_EQ(com1.Commands()[static_cast<size_t>(before)], "A?X  ");
}

TEST_F(MultilogTest, RunVariableMadeAfterTheDriverStartedStillRestartsIt) {
  sim::LoggerSim& com1 = Logger(1, Fixed({235}));
  size_t d = Start("");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([&] { return Shows(0, 23.5f, 1); }));
  sim::LoggerFaults silent = Fixed({235});
  silent.silent = true;
  com1.SetFaults(silent);
  ASSERT_TRUE(WaitUntil([&] { return AllInState(2); }));
  int run = CreateV("Marche_Arret", kTypeNumeric, false);
  ASSERT_GE(run, 0);
  com1.SetFaults(Fixed({241}));
  // The driver looks for the variable at each tick while failed; changes before it listens are
  // not heard, so the calibration program's writes are repeated until one is.
  float value = 0;
  EXPECT_TRUE(WaitUntil([&] {
    value += 1;
    SetRun(run, value);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // about one a tick
    return Shows(0, 24.1f, 1);
  }));
}

TEST_F(MultilogTest, AnswersSplitInPiecesAreRead) {
  sim::LoggerFaults split = Fixed({235, -12});
  split.splitParts = 2;
  split.splitGapMs = 20;
  Logger(1, split);
  size_t d = Start("");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([&] { return Shows(0, 23.5f, 1) && Shows(1, -1.2f, 1) && Shows(7, 10.7f, 1); }));
}

TEST_F(MultilogTest, GarbledAnswersPutTheirChannelInErrorUntilItAnswersAgain) {
  sim::LoggerSim& com1 = Logger(1, Fixed({235}));
  size_t d = Start("");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([&] { return Shows(0, 23.5f, 1); }));
  sim::LoggerFaults garbage = Fixed({235});
  garbage.garbage = true;
  com1.SetFaults(garbage);
  EXPECT_TRUE(WaitUntil([&] { return AllInState(2); }));
  EXPECT_TRUE(Shows(0, 23.5f, 2));
  com1.SetFaults(Fixed({236}));
  EXPECT_TRUE(WaitUntil([&] { return Shows(0, 23.6f, 1) && AllInState(1); }));
}

TEST_F(MultilogTest, ShowsItsWindowAndQuitsWhenTold) {
  Logger(1);
  size_t d = Start("");
  int module = LoadedModule(d);
  ASSERT_GE(module, 0);
  ASSERT_TRUE(PostModuleMessage(module, kMsgShow));
  EXPECT_TRUE(WaitUntil([&] {
    return plat::testing::ReadBytes(dir_ / "windows.log").find("window\tPilot Informations") !=
           std::string::npos;
  }));
  ASSERT_TRUE(PostModuleMessage(module, kMsgQuit));
  EXPECT_EQ(ExitCode(d), 0);
}

}  // namespace
}  // namespace multilog_test
