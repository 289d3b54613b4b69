#include "drivers/sondex/probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace sondex {
namespace {

// A line on which the test makes bytes arrive; a reset purges what has arrived, as on a port.
class StreamLine : public ProbeLine {
 public:
  bool OpenPort(const std::string& portText) override {
    opens.push_back(portText);
    open = openable;
    return open;
  }
  void ClosePort() override { open = false; }
  void ResetPort() override {
    ++resets;
    pending.clear();
    open = openable;
  }
  uint32_t ReadRaw(char* buffer, uint32_t size) override {
    if (!open) return 0;
    uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(pending.size()));
    pending.copy(buffer, n);
    pending.erase(0, n);
    return n;
  }

  bool openable = true, open = false;
  std::string pending;
  std::vector<std::string> opens;
  int resets = 0;
};

class ProbeTest : public ::testing::Test {
 protected:
  // One cycle as the skeleton runs it, after bytes arrived; gives the ReadChannel result.
  int32_t Cycle(const std::string& arriving = "", float* value = nullptr) {
    line.pending += arriving;
    probe.Poll();
    float v = 0;
    int32_t r = probe.Read(&v);
    if (value) *value = v;
    return r;
  }
  float Temperature() {
    float v = 0;
    probe.Read(&v);
    return v;
  }
  void Opened() { line.open = true; }

  StreamLine line;
  plat::ManualClock clock{0, true};
  ProbeReader probe{line, clock};
};

TEST_F(ProbeTest, IncompleteReadingIsKeptAndCompletedByTheNextPoll) {
  Opened();
  Cycle("+023,4");
  EXPECT_EQ(probe.Buffered(), 6u);
  EXPECT_EQ(Temperature(), 0.0f);
  float v = 0;
  EXPECT_EQ(Cycle("5 ", &v), 1);
  EXPECT_FLOAT_EQ(v, 23.45f);
  EXPECT_EQ(probe.Buffered(), 0u);
  EXPECT_EQ(probe.Misses(), 0);
}

TEST_F(ProbeTest, NegativeAndTrueZeroReadingsAreAccepted) {
  Opened();
  float v = 0;
  Cycle("-005,20 ", &v);
  EXPECT_FLOAT_EQ(v, -5.2f);
  Cycle("+000,00 ", &v);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(probe.Misses(), 0);
}

TEST_F(ProbeTest, TwoDigitsBeforeTheCommaAreNeverAcceptedAndThirtyBytesAreDropped) {
  Opened();
  Cycle("+012,50 ");
  for (int poll = 0; poll < 4; ++poll) Cycle("+23,45 ");
  EXPECT_EQ(probe.Buffered(), 28u);
  Cycle("+23,45 ");  // only 4 of them fit: 32 bytes, dropped
  EXPECT_EQ(probe.Buffered(), 0u);
  EXPECT_EQ(line.pending, "45 ");
  EXPECT_FLOAT_EQ(Temperature(), 12.5f);
  EXPECT_EQ(probe.Misses(), 5);
}

TEST_F(ProbeTest, TenSilentPollsKeepTheValueThenErrorAndAResetEveryPoll) {
  Opened();
  Cycle("+021,00 ");
  std::vector<int32_t> results;
  for (int poll = 1; poll <= 14; ++poll) results.push_back(Cycle());
  for (int poll = 1; poll <= 10; ++poll) EXPECT_EQ(results[poll - 1], 1) << poll;
  for (int poll = 11; poll <= 14; ++poll) EXPECT_EQ(results[poll - 1], -1) << poll;
  EXPECT_EQ(line.resets, 4);
  EXPECT_FLOAT_EQ(Temperature(), 21.0f);

  line.pending = "+0";  // bytes of a silent probe are dropped with the reset
  Cycle();
  EXPECT_EQ(probe.Buffered(), 0u);
  EXPECT_EQ(line.resets, 5);

  // The probe is back: what came since the last reset is read before the next one.
  float v = 0;
  EXPECT_EQ(Cycle("1,50 +022,", &v), -1);
  EXPECT_EQ(line.resets, 6);
  EXPECT_EQ(Cycle("+022,50 ", &v), 1);
  EXPECT_FLOAT_EQ(v, 22.5f);
  EXPECT_EQ(line.resets, 6);
}

TEST_F(ProbeTest, SearchTakesThePortWhenAReadingComesWithinFourteenPolls) {
  EXPECT_EQ(probe.TryPort("COM1:19,N,8,1"), drv::Probe::NoAnswer);  // opens, nothing comes
  EXPECT_EQ(clock.NowMs(), 1400u);
  EXPECT_FALSE(line.open);
  line.openable = false;
  EXPECT_EQ(probe.TryPort("COM2:19,N,8,1"), drv::Probe::NotOpened);
  line.openable = true;
  line.pending = "+019,75 ";
  uint32_t before = clock.NowMs();
  EXPECT_EQ(probe.TryPort("COM3:19,N,8,1"), drv::Probe::Accepted);
  EXPECT_EQ(clock.NowMs() - before, 100u);
  EXPECT_TRUE(line.open);
  EXPECT_FLOAT_EQ(Temperature(), 19.75f);
  EXPECT_EQ(line.opens, (std::vector<std::string>{"COM1:19,N,8,1", "COM2:19,N,8,1", "COM3:19,N,8,1"}));
}

TEST_F(ProbeTest, ProbeReadingATrueZeroAtStartUpIsFound) {
  line.pending = "+000,00 ";
  EXPECT_EQ(probe.TryPort("COM1:19,N,8,1"), drv::Probe::Accepted);
  float v = -1;
  EXPECT_EQ(probe.Read(&v), 1);
  EXPECT_EQ(v, 0.0f);
}

TEST_F(ProbeTest, UnreadableReadingIsNoSignOfAProbe) {
  line.pending = "+0x0,00 ";
  EXPECT_EQ(probe.TryPort("COM1:19,N,8,1"), drv::Probe::NoAnswer);
}

TEST(ProbePorts, ParameterForms) {
  using Texts = std::vector<std::string>;
  struct Case {
    const char* parameter;
    Texts texts;
    bool givenPort;
  };
  const Texts scan = {"COM1:19,N,8,1", "COM2:19,N,8,1", "COM3:19,N,8,1", "COM4:19,N,8,1"};
  const Case cases[] = {
      {"COM3", {"COM3:19,N,8,1"}, true},
      {"com3", {"COM3:19,N,8,1"}, true},
      {"COM3:96,N,8,1", {"COM3:96,N,8,1"}, true},
      {"COM12", {"COM12:19,N,8,1"}, true},
      {"", scan, false},
      {"96,N,8,1", {"COM1:96,N,8,1", "COM2:96,N,8,1", "COM3:96,N,8,1", "COM4:96,N,8,1"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    drv::PortCandidates got = drv::CandidatePorts(c.parameter, kProbePorts);
    EXPECT_EQ(got.texts, c.texts);
    EXPECT_EQ(got.givenPort, c.givenPort);
    EXPECT_TRUE(got.probe);  // a given port must show a reading too
  }
  drv::PortCandidates given = drv::CandidatePorts("COM3", kProbePorts);
  auto silent = [](const std::string&) { return drv::Probe::NoAnswer; };
  EXPECT_STREQ(drv::ChoosePort(given, kProbePorts, silent).failureText, "Pas de communication");
  auto none = [](const std::string&) { return drv::Probe::NotOpened; };
  EXPECT_STREQ(drv::ChoosePort(given, kProbePorts, none).failureText, "Aucun port s\xE9rie disponible");
}

}  // namespace
}  // namespace sondex
