#include "drivers/hygrolog/transmitter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace hygrolog {
namespace {

constexpr const char* kGood = "RH= 45.3 %RH T= 22.1 'C\r";

// A line whose far end answers each command from a table (at once), and that records what the
// dialogue did with it.
class ScriptedLine : public TransmitterLine {
 public:
  bool Open(const std::string& portText) override {
    openTexts.push_back(portText);
    open = openable;
    return open;
  }
  void Close() override {
    if (open) ++closes;
    open = false;
  }
  bool IsOpen() const override { return open; }
  void Write(std::string_view text) override {
    if (!open) return;
    written.emplace_back(text);
    if (silent) return;
    auto a = answers.find(std::string(text));
    if (a != answers.end()) input += a->second;
  }
  uint32_t Read(char* buffer, uint32_t size) override {
    if (!open) return 0;
    uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(input.size()));
    input.copy(buffer, n);
    input.erase(0, n);
    return n;
  }
  void PurgeAndClear() override {
    ++purges;
    input.clear();
  }
  int Sent(const std::string& command) const {
    return static_cast<int>(std::count(written.begin(), written.end(), command));
  }

  bool openable = true;
  bool open = false;
  bool silent = false;
  std::map<std::string, std::string> answers = {{"SERI H\r", "4800 E 7 1 HALF\r\n"},
                                                {"UNIT M\r", "Units : metric\r\n"},
                                                {"SMODE STOP\r", "Output mode: STOP\r\n"},
                                                {"SEND\r", kGood}};
  std::string input;
  std::vector<std::string> written, openTexts;
  int closes = 0, purges = 0;
};

class TransmitterTest : public ::testing::Test {
 protected:
  // One cycle as the skeleton runs it: the poll, then both channels.
  int32_t Cycle(float* humidity = nullptr) {
    t.Poll();
    float v = 0;
    int32_t r = t.Read(1, &v);
    if (humidity) *humidity = v;
    return r;
  }
  // A transmitter found by a scan on COM2, its first request out.
  void Scanned() {
    ASSERT_EQ(t.TryPort("COM2:48,E,7,1"), PortTry::Accepted);
    t.UsePort("COM2:48,E,7,1", true);
  }

  ScriptedLine line;
  plat::ManualClock clock{0, true};
  Transmitter t{line, clock};
};

TEST_F(TransmitterTest, SetUpSendsTheSequenceWithItsWaits) {
  line.open = true;
  ASSERT_TRUE(t.SetUp());
  EXPECT_EQ(line.written,
            (std::vector<std::string>{"S\r", "SERI H\r", "UNIT M\r", "SMODE STOP\r", "ECHO OFF\r"}));
  EXPECT_EQ(clock.NowMs(), 2850u);
  EXPECT_TRUE(t.Configured());
}

TEST_F(TransmitterTest, SeriIsRepeatedOnceWhenItGetsNoAnswer) {
  line.open = true;
  line.answers.erase("SERI H\r");
  EXPECT_FALSE(t.SetUp());
  EXPECT_EQ(line.Sent("SERI H\r"), 2);
  EXPECT_EQ(line.Sent("UNIT M\r"), 0);
  EXPECT_FALSE(t.Configured());
}

TEST_F(TransmitterTest, SetUpNeedsStopInTheModeAnswer) {
  line.open = true;
  line.answers["SMODE STOP\r"] = "Output mode: RUN\r\n";
  EXPECT_FALSE(t.SetUp());
  EXPECT_EQ(line.Sent("ECHO OFF\r"), 0);
}

TEST_F(TransmitterTest, ScanStepsTellUnopenedSilentAndAccepted) {
  line.openable = false;
  EXPECT_EQ(t.TryPort("COM1:48,E,7,1"), PortTry::NotOpened);
  line.openable = true;
  line.silent = true;
  EXPECT_EQ(t.TryPort("COM2:48,E,7,1"), PortTry::NoAnswer);
  EXPECT_FALSE(line.open);
  line.silent = false;
  EXPECT_EQ(t.TryPort("COM3:48,E,7,1"), PortTry::Accepted);
  EXPECT_EQ(line.written.back(), "SEND\r");
}

TEST_F(TransmitterTest, ScanModePublishesNothingUntilTheFirstAnswer) {
  Scanned();
  float v = 0;
  EXPECT_EQ(t.Read(1, &v), 0);
  float h = 0;
  EXPECT_EQ(Cycle(&h), 1);
  EXPECT_FLOAT_EQ(h, 45.3f);
  float temp = 0;
  EXPECT_EQ(t.Read(0, &temp), 1);
  EXPECT_FLOAT_EQ(temp, 22.1f);
  EXPECT_EQ(line.written.back(), "SEND\r");  // the next request is out
}

TEST_F(TransmitterTest, SilentTransmitterFailsInTheNinthCycleAndIsReopenedEveryTenPolls) {
  Scanned();
  line.silent = true;  // from the request that the first answer brings on
  ASSERT_EQ(Cycle(), 1);
  std::vector<int32_t> results;
  std::vector<int> closesAt, opensAt, requestsAt;
  size_t opens = line.openTexts.size();
  for (int poll = 1; poll <= 30; ++poll) {
    int before = line.Sent("SEND\r"), closes = line.closes;
    results.push_back(Cycle());
    if (line.closes > closes) closesAt.push_back(poll);
    if (line.openTexts.size() > opens) opensAt.push_back(poll), opens = line.openTexts.size();
    if (line.Sent("SEND\r") > before) requestsAt.push_back(poll);
  }
  for (int poll = 1; poll <= 8; ++poll) EXPECT_EQ(results[poll - 1], 1) << poll;
  for (int poll = 9; poll <= 30; ++poll) EXPECT_EQ(results[poll - 1], -1) << poll;
  EXPECT_EQ(closesAt, (std::vector<int>{9, 19, 29}));
  EXPECT_EQ(opensAt, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(requestsAt, (std::vector<int>{3, 6, 13, 16, 23, 26}));
  EXPECT_EQ(line.purges, 6);

  line.silent = false;  // back: the next repeat is answered
  float h = 0;
  int32_t r = 0;
  for (int poll = 31; poll <= 40 && r != 1; ++poll) r = Cycle(&h);
  EXPECT_EQ(r, 1);
  EXPECT_FLOAT_EQ(h, 45.3f);
  EXPECT_FALSE(t.Failed());
}

TEST_F(TransmitterTest, AnAnswerUpToTwoPollsLateHasNoEffect) {
  Scanned();
  line.input.clear();  // the answer is not there yet
  EXPECT_EQ(Cycle(), 0);
  EXPECT_EQ(Cycle(), 0);
  line.input = kGood;
  EXPECT_EQ(Cycle(), 1);
  EXPECT_EQ(line.purges, 0);
}

TEST_F(TransmitterTest, AnswerSplitOverReadsIsCollected) {
  Scanned();
  line.input = "RH= 45.3 %R";
  EXPECT_EQ(Cycle(), 0);
  line.input = "H T= 22.1 'C\r";
  EXPECT_EQ(Cycle(), 1);
}

TEST_F(TransmitterTest, MissingTemperatureIsAMiss) {
  Scanned();
  line.answers["SEND\r"] = "RH= 45.3 %RH\r";
  line.input = "RH= 45.3 %RH\r";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Cycle(), 0);
  EXPECT_FALSE(t.ValueValid());
  EXPECT_EQ(line.purges, 1);  // three misses: purged and asked again
}

TEST_F(TransmitterTest, OverlongAnswerWithoutCrIsDropped) {
  Scanned();
  line.input = std::string(300, 'x');
  EXPECT_EQ(Cycle(), 0);  // 256 read, 254 or more: dropped
  line.input += kGood;    // the 44 x left over, then a real answer: its line decodes
  EXPECT_EQ(Cycle(), 1);
}

TEST_F(TransmitterTest, BufferReachingTheLimitIsEmptiedEvenWithACr) {
  Scanned();
  line.input = std::string(250, 'x') + kGood;  // the CR comes at byte 275
  EXPECT_EQ(Cycle(), 0);
  EXPECT_FALSE(t.ValueValid());
}

TEST_F(TransmitterTest, GivenPortThatDoesNotOpenIsInErrorAndRetried) {
  t.UsePort("COM3:48,E,7,1", false);
  line.openable = false;
  float v = 0;
  EXPECT_EQ(t.Read(1, &v), -1);
  for (int poll = 1; poll <= 20; ++poll) EXPECT_EQ(Cycle(), -1) << poll;
  EXPECT_GE(line.openTexts.size(), 4u);
  EXPECT_EQ(line.openTexts.front(), "COM3:48,E,7,1");

  line.openable = true;  // the transmitter is plugged in
  int32_t r = -1;
  for (int poll = 21; poll <= 40 && r != 1; ++poll) r = Cycle();
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(t.Configured());
}

TEST_F(TransmitterTest, TransmitterAnsweringWithoutSetUpIsReadAndNotSetUpAgain) {
  t.UsePort("COM3:48,E,7,1", false);
  line.answers["SMODE STOP\r"] = "Output mode: RUN\r\n";  // its set-up always fails
  EXPECT_EQ(Cycle(), -1);  // opens, set-up fails, nothing sent; the port stays open
  ASSERT_TRUE(line.open);
  EXPECT_EQ(line.Sent("SEND\r"), 0);
  int32_t r = -1;
  for (int poll = 2; poll <= 40; ++poll) r = Cycle();
  EXPECT_EQ(r, 1);  // the repeats on the open port are answered
  EXPECT_FALSE(t.Configured());
  EXPECT_EQ(line.Sent("SMODE STOP\r"), 1);
}

}  // namespace
}  // namespace hygrolog
