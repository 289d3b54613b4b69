#include "drivers/multilog/logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace multilog {
namespace {

// A line whose logger answers each query at once from its table, with the port layer's rule of
// five missing lines in a row (each miss resets the port and repeats the last command).
class ScriptedLine : public LoggerLine {
 public:
  bool OpenPort(const std::string& portText) override {
    opens.push_back(portText);
    open = openable;
    if (open) missesInRow = 0, failed = false;
    return open;
  }
  void ClosePort() override { open = false; }
  bool IsOpen() const override { return open; }
  bool WriteLine(std::string_view text) override {
    if (!open) return false;
    written.emplace_back(text);
    last = std::string(text);
    if (answers && (!dropEveryOther || written.size() % 2 == 1)) Answer(last);
    return true;
  }
  bool ReadLine(std::string* line, bool repeat) override {
    if (open && !input.empty()) {
      *line = input.front();
      input.pop_front();
      missesInRow = 0;
      return true;
    }
    if (repeat && ++missesInRow < 5) {
      ++resets;
      WriteLine(last);
    } else if (repeat) {
      ClosePort();
      failed = true;
    }
    return false;
  }
  bool PortFailed() const override { return failed; }

  void Answer(const std::string& command) {
    if (command == kModelQuery)
      input.push_back(model);
    else if (command.size() == 5 && command.substr(1) == "?X  ")
      input.push_back(tenths[command[0] - 'A']);
  }
  int WrittenCount(const std::string& text) const {
    return static_cast<int>(std::count(written.begin(), written.end(), text));
  }

  bool openable = true, open = false, failed = false, answers = true, dropEveryOther = false;
  std::string model = "Multilog ";
  std::array<std::string, kChannels> tenths = {"235", "-12", "100", "101", "102", "103", "104", "105"};
  std::deque<std::string> input;
  std::vector<std::string> written, opens;
  std::string last;
  int missesInRow = 0, resets = 0;
};

class LoggerTest : public ::testing::Test {
 protected:
  void Found(const std::string& port = "COM2:48,N,8,1") {
    ASSERT_EQ(logger.TryPort(port, [] { return true; }), drv::Probe::Accepted);
    logger.Start(port);
    line.written.clear();
    line.written.push_back(line.last);  // the query of channel A
  }
  void Signals(int n) {
    for (int i = 0; i < n; ++i) logger.OnSignal();
  }
  // A logger that went silent and failed after five signals.
  void FailBySilence() {
    line.answers = false;
    line.input.clear();
    Signals(5);
    ASSERT_TRUE(logger.Failed());
    line.answers = true;
  }
  float Value(int channel, int32_t* result = nullptr) const {
    float v = -99;
    int32_t r = logger.Read(channel, &v);
    if (result) *result = r;
    return v;
  }

  ScriptedLine line;
  plat::ManualClock clock{0, true};
  Logger logger{line, clock};
};

TEST_F(LoggerTest, ScanStepsTellUnopenedAnotherInstrumentAndTheLogger) {
  auto yes = [] { return true; };
  line.openable = false;
  EXPECT_EQ(logger.TryPort("COM1:48,N,8,1", yes), drv::Probe::NotOpened);
  line.openable = true;
  line.model = "Multilog";  // without its blank
  EXPECT_EQ(logger.TryPort("COM2:48,N,8,1", yes), drv::Probe::NoAnswer);
  EXPECT_FALSE(line.open);
  line.model = "Multilog ";
  EXPECT_EQ(logger.TryPort("COM3:48,N,8,1", [] { return false; }), drv::Probe::NoAnswer);  // no fast tick
  EXPECT_FALSE(line.open);
  uint32_t before = clock.NowMs();
  EXPECT_EQ(logger.TryPort("COM4:48,N,8,1", yes), drv::Probe::Accepted);
  EXPECT_TRUE(line.open);
  EXPECT_EQ(line.written.back(), "A?MOD");
  EXPECT_EQ(clock.NowMs() - before, 100u);
}

TEST_F(LoggerTest, SilentPortIsAskedTwiceForItsModel) {
  line.answers = false;
  EXPECT_EQ(logger.TryPort("COM1:48,N,8,1", [] { return true; }), drv::Probe::NoAnswer);
  EXPECT_EQ(line.WrittenCount("A?MOD"), 2);  // the miss repeats it once before the port is left
  EXPECT_FALSE(line.open);
}

TEST_F(LoggerTest, EachSignalReadsOneChannelAndAsksTheNext) {
  Found();
  int32_t r = 0;
  EXPECT_EQ(Value(0, &r), 0.0f);
  EXPECT_EQ(r, 1);  // valid 0.0 until the first answer
  Signals(3);
  EXPECT_EQ(line.written, (std::vector<std::string>{"A?X  ", "B?X  ", "C?X  ", "D?X  "}));
  EXPECT_FLOAT_EQ(Value(0), 23.5f);
  EXPECT_FLOAT_EQ(Value(1), -1.2f);
  EXPECT_FLOAT_EQ(Value(2), 10.0f);
  EXPECT_EQ(Value(3), 0.0f);
  line.tenths[0] = "240";
  Signals(5);
  EXPECT_EQ(logger.Channel(), 0);  // after H comes A again
  EXPECT_EQ(line.written.back(), "A?X  ");
  EXPECT_FLOAT_EQ(Value(7), 10.5f);
  EXPECT_FLOAT_EQ(Value(0), 23.5f);
  Signals(1);
  EXPECT_FLOAT_EQ(Value(0), 24.0f);
}

TEST_F(LoggerTest, FiveSilentSignalsFailTheLoggerWhichThenReadsNothing) {
  Found();
  Signals(8);
  line.answers = false;
  line.input.clear();
  Signals(4);
  EXPECT_FALSE(logger.Failed());
  EXPECT_EQ(line.resets, 4);  // each miss repeated the query
  Signals(1);
  EXPECT_TRUE(logger.Failed());
  EXPECT_FALSE(line.open);
  for (int c = 0; c < kChannels; ++c) {
    int32_t r = 0;
    EXPECT_FLOAT_EQ(Value(c), (std::array<float, 8>{23.5f, -1.2f, 10, 10.1f, 10.2f, 10.3f, 10.4f, 10.5f})[c]);
    EXPECT_EQ((Value(c, &r), r), -1) << c;
  }
  size_t written = line.written.size();
  Signals(50);
  EXPECT_EQ(line.written.size(), written);
  EXPECT_EQ(logger.Misses(), 0);
}

TEST_F(LoggerTest, NonZeroRunChangesRestartAFailedLoggerAtChannelA) {
  Found();
  Signals(2);  // channel C's query is out
  FailBySilence();
  logger.OnRunChange(0.0f);
  EXPECT_TRUE(logger.Failed());
  size_t opens = line.opens.size();
  logger.OnRunChange(1.0f);
  EXPECT_FALSE(logger.Failed());
  ASSERT_EQ(line.opens.size(), opens + 1);
  EXPECT_EQ(line.opens.back(), "COM2:48,N,8,1");
  EXPECT_EQ(line.written.back(), "A?X  ");
  Signals(1);
  int32_t r = 0;
  EXPECT_FLOAT_EQ(Value(0, &r), 23.5f);
  EXPECT_EQ(r, 1);

  FailBySilence();
  logger.OnRunChange(2.0f);  // still non-zero: each change counts
  EXPECT_FALSE(logger.Failed());
  EXPECT_EQ(line.written.back(), "A?X  ");
  logger.OnRunChange(3.0f);  // not failed: nothing happens
  EXPECT_EQ(line.opens.size(), opens + 2);
}

TEST_F(LoggerTest, RestartWhosePortDoesNotOpenWaitsForTheNextChange) {
  Found();
  FailBySilence();
  line.openable = false;
  logger.OnRunChange(1.0f);
  EXPECT_TRUE(logger.Failed());
  Signals(10);
  EXPECT_TRUE(logger.Failed());
  line.openable = true;
  logger.OnRunChange(1.0f);
  EXPECT_FALSE(logger.Failed());
}

TEST_F(LoggerTest, MoreThan600MissesSinceTheStartFailEvenWhenNeverFiveInARow) {
  Found();
  line.dropEveryOther = true;  // every other query goes unanswered; its repeat is answered
  int signals = 0;
  while (!logger.Failed() && signals < 5000) logger.OnSignal(), ++signals;
  EXPECT_EQ(logger.Misses(), 601);
  EXPECT_EQ(signals, 1202);  // a miss every second signal
  EXPECT_TRUE(line.open);    // failed, though the port itself never gave up
  int32_t r = 0;
  Value(3, &r);
  EXPECT_EQ(r, -1);
  line.dropEveryOther = false;
  logger.OnRunChange(1.0f);
  EXPECT_FALSE(logger.Failed());
  EXPECT_EQ(logger.Misses(), 0);
}

TEST_F(LoggerTest, AnswerWithoutNumberKeepsTheLastValueInErrorAndTheRoundGoesOn) {
  Found();
  Signals(8);
  line.tenths[1] = "ERR";
  Signals(2);
  int32_t r = 0;
  EXPECT_FLOAT_EQ(Value(1, &r), -1.2f);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(line.written.back(), "C?X  ");
  EXPECT_EQ(logger.Misses(), 0);
  EXPECT_FALSE(logger.Failed());
  line.tenths[1] = "-15";
  Signals(8);
  EXPECT_FLOAT_EQ(Value(1, &r), -1.5f);
  EXPECT_EQ(r, 1);
}

TEST(LoggerPorts, SettingsAloneOnCom1ToCom4) {
  using Texts = std::vector<std::string>;
  drv::PortCandidates scan = drv::CandidatePorts("", kLoggerPorts);
  EXPECT_EQ(scan.texts, (Texts{"COM1:48,N,8,1", "COM2:48,N,8,1", "COM3:48,N,8,1", "COM4:48,N,8,1"}));
  EXPECT_FALSE(scan.givenPort);
  EXPECT_TRUE(scan.probe);
  EXPECT_EQ(drv::CandidatePorts("96,N,8,1", kLoggerPorts).texts,
            (Texts{"COM1:96,N,8,1", "COM2:96,N,8,1", "COM3:96,N,8,1", "COM4:96,N,8,1"}));
  EXPECT_TRUE(kLoggerPorts.showsPortText);

  auto silent = [](const std::string&) { return drv::Probe::NoAnswer; };
  EXPECT_STREQ(drv::ChoosePort(scan, kLoggerPorts, silent).failureText, "Erreur de communication");
  auto none = [](const std::string&) { return drv::Probe::NotOpened; };
  EXPECT_STREQ(drv::ChoosePort(scan, kLoggerPorts, none).failureText, "Aucun port s\xE9rie disponible");
}

}  // namespace
}  // namespace multilog
