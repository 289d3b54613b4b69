#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "tests/hygrolog/hygrolog_fixture.h"

namespace hygrolog_test {
namespace {

constexpr int kSetUpMs = 15000;  // a set-up takes 2.85 s; room for a loaded machine

TEST_F(HygrologTest, ScanAt4800E71FindsTheTransmitterOnTheSecondOfFourPorts) {
  plat::testing::PtyLine& com1 = EmptyLine(1);
  sim::TransmitterSim& com2 = Transmitter(2);
  plat::testing::PtyLine& com3 = EmptyLine(3);
  plat::testing::PtyLine& com4 = EmptyLine(4);
  size_t d = Start("");
  ASSERT_GE(LoadedModule(d, kSetUpMs), 0);

  std::vector<std::string> commands = com2.Commands();
  commands.resize(6);  // the cycles may have sent more requests by now
  EXPECT_EQ(commands, (std::vector<std::string>{"S", "SERI H", "UNIT M", "SMODE STOP", "ECHO OFF", "SEND"}));
  std::string tried = com1.ReadAvailable();
  EXPECT_EQ(tried, "S\rSERI H\rSERI H\r");  // opened, silent: the set-up gave up after SERI H twice
  EXPECT_EQ(com3.ReadAvailable(), "");
  EXPECT_EQ(com4.ReadAvailable(), "");
  termios t{};
  ASSERT_TRUE(com1.LineSettings(&t));
  EXPECT_EQ(cfgetospeed(&t), B4800);

  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 45.3f, 1) && Shows("Temper_V", 22.1f, 1); }, 3000));
  EXPECT_LT(SearchV("HYGROLOG_COMOPEN"), 0);  // only a given port has it
  char parameter[80] = "?";
  GetV(SearchV("Hygrolog"), parameter, sizeof parameter);
  EXPECT_STREQ(parameter, "");
}

TEST_F(HygrologTest, ScanAtAnotherSpeedFindsNoAnswer) {
  Transmitter(2);
  EmptyLine(3);
  size_t d = Start("96,N,8,1");
  EXPECT_EQ(ExitCode(d, kSetUpMs), 1);
  EXPECT_NE(Journal().find("Pas de r\xE9ponse"), std::string::npos);
  EXPECT_LT(SearchV("Humid_V"), 0);
}

TEST_F(HygrologTest, ScanWithoutAnyPortFails) {
  size_t d = Start("");
  EXPECT_EQ(ExitCode(d), 1);
  EXPECT_NE(Journal().find("Aucun port s\xE9rie disponible"), std::string::npos);
}

// A driver whose variable manager is absent, or ends under it (kill -9), says why.
TEST_F(HygrologTest, AnAbsentOrEndedManagerIsSaidOnStderrAndInTheJournal) {
  std::string cmd = "QR_INSTANCE=qr-none-" + std::to_string(getpid()) + " \"" QR_BIN_DIR "/Hygrolog\" 2>&1";
  FILE* out = popen(cmd.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char buf[512] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, out);
  EXPECT_EQ(WEXITSTATUS(pclose(out)), 1);
  EXPECT_NE(std::string(buf, n).find("Hygrolog: no variable manager runs for instance \"qr-none-"),
            std::string::npos)
      << buf;
  Transmitter(3);
  size_t d = Start("COM3");
  ASSERT_GE(LoadedModule(d), 0);
  instance_.Kill();
  EXPECT_EQ(ExitCode(d), 1);
  EXPECT_NE(Journal().find("] fatal: the variable manager ended"), std::string::npos) << Journal();
}

TEST_F(HygrologTest, GivenPortWithoutTransmitterStartsInErrorAndPicksItUpLater) {
  MapCom(3);  // points at a device that is not there yet
  size_t d = Start("COM3");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(Shows("HYGROLOG_COMOPEN", 0.0f, 1));
  Writes writes({"Humid_V"});
  for (int cycle = 0; cycle < 5; ++cycle) {
    ASSERT_EQ(writes.Next(), 0) << "written in error every cycle";
    EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 0.0f, 2); }, 3000));  // marked right after
    EXPECT_TRUE(WaitUntil([] { return Shows("Temper_V", 0.0f, 2); }, 3000));
  }
  EXPECT_TRUE(Shows("HYGROLOG_COMOPEN", 0.0f, 1));

  sim::TransmitterSim& com3 = Transmitter(3, Fixed(61.5f, 19.5f));
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 61.5f, 1) && Shows("Temper_V", 19.5f, 1); }, kSetUpMs));
  EXPECT_TRUE(Shows("HYGROLOG_COMOPEN", 1.0f, 1));
  EXPECT_EQ(com3.Count("SMODE STOP"), 1);
}

TEST_F(HygrologTest, HumidityIsLimitedToZeroToHundred) {
  sim::TransmitterSim& com1 = Transmitter(1, Fixed(101.2f, 22.1f));
  size_t d = Start("COM1");
  ASSERT_GE(LoadedModule(d), 0);
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 100.0f, 1); }, kSetUpMs));
  com1.SetFaults(Fixed(-0.4f, 22.1f));
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 0.0f, 1); }, 3000));
  EXPECT_TRUE(Shows("Temper_V", 22.1f, 1));
}

TEST_F(HygrologTest, AnswerWithoutTemperatureIsAMiss) {
  sim::TransmitterFaults noTemperature = Fixed(45.3f, 22.1f);
  noTemperature.missingTemperature = true;
  sim::TransmitterSim& com1 = Transmitter(1, noTemperature);
  size_t d = Start("COM1");
  ASSERT_GE(LoadedModule(d), 0);
  // Answered, but never decoded: repeats come every three polls and the channels stay in error.
  EXPECT_TRUE(WaitUntil([&] { return com1.Count("SEND") >= 4; }, kSetUpMs));
  EXPECT_TRUE(Shows("Humid_V", 0.0f, 2));
  com1.SetFaults(Fixed(45.3f, 22.1f));
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 45.3f, 1) && Shows("Temper_V", 22.1f, 1); }, 5000));
}

// Cycles of 100 ms, so that the cycle counts below stand out from the scheduling of a busy machine.
class SilentTransmitterTest : public HygrologTest {
 protected:
  static constexpr uint64_t kCycleMs = 100;
  SilentTransmitterTest() : HygrologTest(kCycleMs) {}
};

TEST_F(SilentTransmitterTest, ValidForEightCyclesThenInErrorReopenedEveryTenPollsAndRecovers) {
  sim::TransmitterSim& com1 = Transmitter(1);
  size_t d = Start("COM1");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([] { return Shows("Humid_V", 45.3f, 1); }, kSetUpMs));
  Writes writes({"Humid_V", "HYGROLOG_COMOPEN"});

  // Silent from the request after the next one: that one's answer is already on its way.
  int sends = com1.Count("SEND");
  ASSERT_TRUE(WaitUntil([&] { return com1.Count("SEND") > sends; }, 2000));
  sim::TransmitterFaults silent = Fixed(45.3f, 22.1f);
  silent.silent = true;
  com1.SetFaults(silent);
  size_t silentFrom = com1.Times("SEND").size();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the current cycle's writes
  writes.Drain();

  int validWrites = 0;
  for (int state = 1; state == 1;) {
    ASSERT_EQ(writes.Next(), 0);
    // Humid_V may not be marked yet; Temper_V, written and marked before it in every cycle with
    // the same state, is.
    Value("Temper_V", &state);
    validWrites += state == 1;
  }
  // The answer in flight, then 8 silent cycles (exactly so in the unit tests; two cycles of
  // slack here for the moment the fault was switched, which a loaded machine blurs).
  EXPECT_NEAR(validWrites, 9, 2);

  int openings = 0;
  while (openings < 3) {
    int w = writes.Next();
    ASSERT_GE(w, 0);
    if (w != 1) continue;
    EXPECT_TRUE(Shows("HYGROLOG_COMOPEN", 1.0f, 1));
    ++openings;
  }
  // The last value, in error (a cycle may be between its write and its mark just now).
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 45.3f, 2); }, 3000));

  // Requests after the silence, in bursts: repeats 3 polls apart, then 7 polls without any while
  // the port is closed and re-opened: two repeats every ten polls.
  std::vector<uint64_t> times = com1.Times("SEND");
  times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(silentFrom));
  std::vector<int> bursts{1};
  for (size_t i = 1; i < times.size(); ++i) {
    if (times[i] - times[i - 1] > 5 * kCycleMs) bursts.push_back(0);
    ++bursts.back();
  }
  ASSERT_GE(bursts.size(), 3u);
  EXPECT_EQ(bursts[0], 3);  // the request of the last answer, then two repeats
  for (size_t b = 1; b + 1 < bursts.size(); ++b) EXPECT_EQ(bursts[b], 2) << b;

  com1.SetFaults(Fixed(47.5f, 22.1f));
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 47.5f, 1); }, 3000));
  EXPECT_EQ(com1.Count("SMODE STOP"), 1);  // set up once: a re-opened transmitter only gets requests
}

TEST_F(HygrologTest, AnswerLongerThan253BytesWithoutCrIsDropped) {
  sim::TransmitterSim& com1 = Transmitter(1);
  size_t d = Start("COM1");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([] { return Shows("Humid_V", 45.3f, 1); }, kSetUpMs));
  sim::TransmitterFaults overlong = Fixed(45.3f, 22.1f);
  overlong.overlong = 300;
  com1.SetFaults(overlong);
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 45.3f, 2); }, 5000));
  com1.SetFaults(Fixed(52.0f, 22.1f));
  EXPECT_TRUE(WaitUntil([] { return Shows("Humid_V", 52.0f, 1); }, 5000));
}

TEST_F(HygrologTest, AnswersSplitOrLateWithinTwoPollsStillCount) {
  sim::TransmitterFaults slow = Fixed(45.3f, 22.1f);
  slow.splitParts = 3;
  slow.splitGapMs = 20;
  sim::TransmitterSim& com1 = Transmitter(1, slow);
  size_t d = Start("COM1");
  ASSERT_GE(LoadedModule(d), 0);
  ASSERT_TRUE(WaitUntil([] { return Shows("Humid_V", 45.3f, 1); }, kSetUpMs));
  slow.lateMs = 40;  // the last piece comes about two polls of 50 ms after the request
  slow.humidity = 55.5f;
  com1.SetFaults(slow);
  Writes writes({"Humid_V"});
  bool updated = false;
  for (int cycle = 0; cycle < 20; ++cycle) {
    ASSERT_EQ(writes.Next(), 0);
    int state = 0;
    float humidity = Value("Humid_V", &state);
    updated = updated || humidity == 55.5f;
    EXPECT_EQ(state, 1) << cycle;
  }
  EXPECT_TRUE(updated);
}

TEST_F(HygrologTest, SecondInstanceOwnsSuffixedVariablesShowsItsWindowAndQuits) {
  Transmitter(1, Fixed(40.0f, 20.0f));
  Transmitter(2, Fixed(60.0f, 25.0f));
  size_t first = Start("COM1");
  int firstModule = LoadedModule(first);
  ASSERT_GE(firstModule, 0);
  size_t second = Start("COM2:48,E,7,1");
  int secondModule = LoadedModule(second);
  ASSERT_GE(secondModule, 0);
  EXPECT_GE(SearchV("HYGROLOG_COMOPEN1"), 0);
  EXPECT_LT(SearchV("HYGROLOG_COMOPEN_1"), 0);
  EXPECT_TRUE(WaitUntil(
      [] {
        return Shows("Humid_V", 40.0f, 1) && Shows("Temper_V", 20.0f, 1) && Shows("Humid_V_1", 60.0f, 1) &&
               Shows("Temper_V_1", 25.0f, 1) && Shows("HYGROLOG_COMOPEN1", 1.0f, 1);
      },
      kSetUpMs));
  char parameter[80] = {};
  GetV(SearchV("Hygrolog_1"), parameter, sizeof parameter);
  EXPECT_STREQ(parameter, "COM2:48,E,7,1");

  ASSERT_TRUE(PostModuleMessage(firstModule, kMsgShow));
  EXPECT_TRUE(WindowShows("Pilot Informations"));

  ASSERT_TRUE(PostModuleMessage(secondModule, kMsgQuit));
  EXPECT_EQ(ExitCode(second), 0);
  EXPECT_TRUE(drivers_[first].StillRunning());
}

}  // namespace
}  // namespace hygrolog_test
