// The multi-sensor reference's dialogue, poll by poll, against a scripted line.
#include "drivers/tempcheck/tempcheck_dialogue.h"

#include <gtest/gtest.h>

#include "drivers/calref/scripted_line.h"
#include "drivers/tempcheck/tempcheck_driver.h"

namespace tempcheck {
namespace {

using Texts = std::vector<std::string>;

constexpr const char* kMeans = "Tmoyen=23.40, Hmoyen=45.1, HomogT=0.3, HomogH=1.2, TRosee=10.9\r\n";
constexpr const char* kFirstNine = "T1=21.1, T2=21.2, T3=21.3, T4=21.4, T5=21.5, T6=21.6, T7=21.7, T8=21.8, T9=21.9\r\n";
constexpr const char* kLastSix = "T10=22.0, T11=22.1, T12=22.2, T13=22.3, T14=22.4, T15=22.5\r\n";

class TempcheckDialogueTest : public ::testing::Test {
 protected:
  TempcheckDialogueTest() {
    line.open = true;  // opened at start-up
    line.answers = {{kQueries[0], kMeans}, {kQueries[1], kFirstNine}, {kQueries[2], kLastSix}};
  }
  void Polls(int n) {
    for (int i = 0; i < n; ++i) d.Poll();
  }

  calref::testing::ScriptedLine line;
  calref::testing::CountingBench bench;
  TempcheckDialogue d{line, bench};
};

TEST_F(TempcheckDialogueTest, TheFirstQueryGoesOutAtTheTenthPoll) {
  Polls(9);
  EXPECT_TRUE(line.written.empty());
  EXPECT_EQ(bench.compiled, 1);
  d.Poll();
  EXPECT_EQ(line.written, Texts{kQueries[0]});
  EXPECT_EQ(line.resets, 1);
  EXPECT_EQ(d.Silent().Series(), 1);
}

TEST_F(TempcheckDialogueTest, QueriesRotateAndEachUpdatesOnlyItsOwnChannels) {
  Polls(10);
  d.Poll();
  for (int i = 0; i < kChannels; ++i) EXPECT_EQ(d.Value(i) != 0, i < 5) << i;
  EXPECT_FLOAT_EQ(d.Value(0), 23.4f);
  EXPECT_FLOAT_EQ(d.Value(4), 10.9f);
  EXPECT_EQ(d.Silent().Series(), 0);
  d.Poll();
  EXPECT_FLOAT_EQ(d.Value(5), 21.1f);
  EXPECT_FLOAT_EQ(d.Value(13), 21.9f);
  EXPECT_EQ(d.Value(14), 0.0f);
  d.Poll();
  EXPECT_FLOAT_EQ(d.Value(19), 22.5f);
  EXPECT_EQ(line.written, (Texts{kQueries[0], kQueries[1], kQueries[2], kQueries[0]}));
}

TEST_F(TempcheckDialogueTest, ZerosAreTakenOnlyAtTheEndOfAnAnswer) {
  line.answers[kQueries[0]] = "T1=0.0, T2=21.5\r\n";
  Polls(11);
  EXPECT_EQ(d.Value(5), 0.0f);
  EXPECT_FLOAT_EQ(d.Value(6), 21.5f);
  line.input = {"T1=19.0, T15=7.5\r\n"};
  d.Poll();
  EXPECT_FLOAT_EQ(d.Value(5), 19.0f);
  line.input = {"T1=0.0, T15=0.0\r\n"};
  d.Poll();
  EXPECT_FLOAT_EQ(d.Value(5), 19.0f);  // rejected
  EXPECT_EQ(d.Value(19), 0.0f);        // accepted
}

TEST_F(TempcheckDialogueTest, SilenceResendsTheCurrentQueryAndFailsAfter26Series) {
  Polls(11);  // query 1 out, its answer read, query 2 out
  line.silent = true;
  line.input.clear();
  Polls(9);
  EXPECT_EQ(line.Sent(kQueries[1]), 1);
  d.Poll();
  EXPECT_EQ(line.Sent(kQueries[1]), 2);  // the same query again, after a reset
  EXPECT_EQ(line.resets, 2);
  Polls(25 * 10 - 1);
  EXPECT_EQ(bench.failures, 0);
  EXPECT_EQ(d.Silent().Series(), 25);
  d.Poll();
  EXPECT_EQ(bench.failures, 1);
  EXPECT_TRUE(d.Failed());
  EXPECT_EQ(line.resets, 26);  // no reset at the failure
  Polls(100);
  EXPECT_EQ(line.Sent(kQueries[1]), 26);
  EXPECT_FLOAT_EQ(d.Value(0), 23.4f);
}

TEST_F(TempcheckDialogueTest, FromStartSilenceFailsAtPoll260AndRestartsOnlyAfterZeroThenRunning) {
  line.silent = true;
  bench.running = true;
  Polls(259);
  EXPECT_EQ(bench.failures, 0);
  d.Poll();
  EXPECT_EQ(bench.failures, 1);
  line.silent = false;
  Polls(5);
  EXPECT_EQ(bench.restarts, 0);  // still 1: no edge
  bench.running = false;
  d.Poll();
  size_t sent = line.written.size();
  bench.running = true;
  d.Poll();
  EXPECT_EQ(bench.restarts, 1);
  EXPECT_EQ(line.written.size(), sent + 1);
  EXPECT_EQ(line.written.back(), kQueries[0]);
  EXPECT_EQ(line.resets, 26);  // 25 series, then the restart
  d.Poll();
  EXPECT_FLOAT_EQ(d.Value(1), 45.1f);
}

TEST_F(TempcheckDialogueTest, PartsWaitForTheLfAndOnlyTheLastReadIsDecoded) {
  Polls(10);
  line.input = {"Tmoyen=23.40, Hmoyen=45.1", ", HomogT=0.3\r\n"};
  d.Poll();
  EXPECT_EQ(line.written.size(), 1u);
  d.Poll();
  EXPECT_EQ(d.Value(0), 0.0f);
  EXPECT_FLOAT_EQ(d.Value(2), 0.3f);
  EXPECT_EQ(line.written.back(), kQueries[1]);
}

TEST(DecodeKeys, KeysValuesAndTheZeroRule) {
  struct Case {
    const char* answer;
    int channel;
    float expected;  // -99: unchanged
  };
  const Case cases[] = {
      {"Tmoyen=23.40, Hmoyen=45.1", 0, 23.4f},
      {"Tmoyen=23.40, Hmoyen=45.1", 1, 45.1f},
      {"T1=0.0, T2=21.5", 5, -99},
      {"T1=0.0, T2=21.5", 6, 21.5f},
      {"T15=0.0", 19, 0.0f},
      {"T15=0", 19, 0.0f},
      {"T15=0.0 ", 19, -99},  // a blank after it: not a true zero
      {"T15=", 19, -99},      // nothing: no zero either
      {"T15=.", 19, -99},
      {"T15=-0.0", 19, -99},
      {"T15= -3.5", 19, -3.5f},
      {"T10=22.0", 5, -99},  // "T1=" is not in "T10="
      {"T10=22.0", 14, 22.0f},
      {"T5=1e999", 9, -99},
      {"T5=abc", 9, -99},
      {"", 0, -99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " / " + kChannelKeys[c.channel].name);
    std::array<float, kChannels> values;
    values.fill(-99);
    DecodeKeys(c.answer, values);
    EXPECT_FLOAT_EQ(values[c.channel], c.expected);
  }
}

TEST(TempcheckPorts, ScanOfFourPortsWithTheParameterOr9600N81) {
  Texts scan = {"COM1:9600,N,8,1", "COM2:9600,N,8,1", "COM3:9600,N,8,1", "COM4:9600,N,8,1"};
  EXPECT_EQ(drv::CandidatePorts("", kReferencePorts).texts, scan);
  EXPECT_EQ(drv::CandidatePorts("96,N,8,1", kReferencePorts).texts,
            (Texts{"COM1:96,N,8,1", "COM2:96,N,8,1", "COM3:96,N,8,1", "COM4:96,N,8,1"}));
  EXPECT_TRUE(drv::CandidatePorts("", kReferencePorts).probe);
  EXPECT_TRUE(kReferencePorts.showsPortText);
  drv::PortChoice none = drv::ChoosePort(drv::CandidatePorts("", kReferencePorts), kReferencePorts,
                                         [](const std::string&) { return drv::Probe::NotOpened; });
  EXPECT_FALSE(none.ok);
  EXPECT_STREQ(none.failureText, "Aucun port s\xE9rie disponible");
}

}  // namespace
}  // namespace tempcheck
