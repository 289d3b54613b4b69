// The reference transmitter's dialogue, poll by poll, against a scripted line.
#include "drivers/hygrocal/hygrocal_dialogue.h"

#include <gtest/gtest.h>

#include "drivers/calref/scripted_line.h"
#include "drivers/hygrocal/hygrocal_driver.h"
#include "drivers/hygrocal/reading_decode.h"

namespace hygrocal {
namespace {

using Texts = std::vector<std::string>;

class HygrocalDialogueTest : public ::testing::Test {
 protected:
  HygrocalDialogueTest() {
    line.answers = {{"SERI H", "4800 E 7 1 HALF\r\n"},
                    {"UNIT M", "Units      : metric\r\n"},
                    {"SMODE STOP", "Output mode: STOP\r\n"},
                    {"SEND", "RH 45.3 TP 22.1\r\n"}};
    d.UsePort("COM1:48,E,7,1");
  }
  void Polls(int n) {
    for (int i = 0; i < n; ++i) d.Poll();
  }
  // The set-up done and the first "SEND" out.
  void Ready() {
    Polls(9);
    ASSERT_EQ(d.Step(), HygrocalDialogue::kPolling);
  }

  calref::testing::ScriptedLine line;
  calref::testing::CountingBench bench;
  HygrocalDialogue d{line, bench};
};

TEST_F(HygrocalDialogueTest, SetUpOneStepAPollThenOneSendPerAnswer) {
  d.Poll();
  EXPECT_EQ(line.opened, Texts{"COM1:48,E,7,1"});
  EXPECT_TRUE(line.written.empty());
  EXPECT_EQ(bench.compiled, 1);
  Polls(8);
  EXPECT_EQ(line.written, (Texts{"S", "SERI H", "UNIT M", "SMODE STOP", "SEND"}));
  EXPECT_EQ(d.Value(0), 0.0f);  // nothing read yet
  d.Poll();
  EXPECT_FLOAT_EQ(d.Value(0), 22.1f);
  EXPECT_FLOAT_EQ(d.Value(1), 45.3f);
  EXPECT_EQ(line.Sent("SEND"), 2);
  Polls(5);
  EXPECT_EQ(line.Sent("SEND"), 7);
  EXPECT_EQ(bench.compiled, 1);
  EXPECT_EQ(bench.failures, 0);
}

TEST_F(HygrocalDialogueTest, SeriHWithoutAnswerFiveTimesReopensThePort) {
  line.answers.erase("SERI H");
  Polls(12);  // open, S, then SERI H and its read five times
  EXPECT_EQ(line.Sent("SERI H"), 5);
  EXPECT_EQ(d.Step(), 0);
  EXPECT_EQ(bench.failures, 0);
  d.Poll();
  EXPECT_EQ(line.opened.size(), 2u);
  line.answers["SERI H"] = "4800 E 7 1 HALF\r\n";
  Polls(8);
  EXPECT_EQ(d.Step(), HygrocalDialogue::kPolling);
}

TEST_F(HygrocalDialogueTest, AReferenceThatNeverAnswersFailsAfterSixSetUps) {
  line.silent = true;
  Polls(6 * 12 - 1);
  EXPECT_EQ(bench.failures, 0);
  EXPECT_EQ(line.opened.size(), 6u);
  d.Poll();
  EXPECT_EQ(bench.failures, 1);
  EXPECT_TRUE(d.Failed());
  Polls(50);
  EXPECT_EQ(line.opened.size(), 6u);  // waits for the calibration
  EXPECT_EQ(bench.failures, 1);
}

TEST_F(HygrocalDialogueTest, UnitAndSmodeAnswersMissingFiveTimesFailAtOnce) {
  struct Case {
    const char* command;
    const char* answer;  // replaces the good one; empty: none at all
    int pollsToFailure;
  };
  const Case cases[] = {
      {"UNIT M", "", 4 + 5 * 2},
      {"SMODE STOP", "", 6 + 5 * 2},
      {"SMODE STOP", "Output mode: RUN\r\n", 6 + 5 * 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " / " + c.answer);
    calref::testing::ScriptedLine l;
    l.answers = line.answers;
    if (*c.answer) l.answers[c.command] = c.answer;
    else l.answers.erase(c.command);
    calref::testing::CountingBench b;
    HygrocalDialogue h(l, b);
    h.UsePort("COM1:48,E,7,1");
    for (int i = 0; i < c.pollsToFailure - 1; ++i) h.Poll();
    EXPECT_EQ(b.failures, 0);
    EXPECT_EQ(l.Sent(c.command), 5);
    h.Poll();
    EXPECT_EQ(b.failures, 1);
    EXPECT_TRUE(h.Failed());
    EXPECT_EQ(h.Silent().Series(), 6);
  }
}

TEST_F(HygrocalDialogueTest, APortThatDoesNotOpenFailsAtTheFirstPollAndIsTriedOnARisingEdge) {
  line.openable = false;
  bench.running = true;
  d.Poll();
  EXPECT_EQ(bench.failures, 1);
  Polls(3);
  EXPECT_EQ(line.opened.size(), 1u);  // running when it failed: waits for a stop first
  bench.running = false;
  d.Poll();
  line.openable = true;
  bench.running = true;
  d.Poll();  // the edge: set-up from step 0 again
  EXPECT_EQ(bench.restarts, 1);
  EXPECT_EQ(line.opened.size(), 1u);
  Polls(10);
  EXPECT_EQ(line.opened.size(), 2u);
  EXPECT_FLOAT_EQ(d.Value(1), 45.3f);
}

TEST_F(HygrocalDialogueTest, SilenceResetsEveryTenPollsAndFailsAtTheSixthSeries) {
  Ready();
  line.answers.erase("SEND");
  d.Poll();  // the first answer, and a request without answer
  Polls(9);
  EXPECT_EQ(line.resets, 0);
  d.Poll();  // the tenth silent poll
  EXPECT_EQ(line.resets, 1);
  EXPECT_EQ(d.Silent().Series(), 1);
  EXPECT_EQ(d.Step(), 1);
  EXPECT_EQ(line.opened.size(), 1u);  // reset, not set up from step 0
  Polls(8);
  EXPECT_EQ(line.written.back(), "SEND");
  EXPECT_EQ(line.Sent("S"), 2);
  // Four more series of 8 set-up polls and 10 silent ones, then the sixth series.
  Polls(10 + 4 * 18 - 1);
  EXPECT_EQ(bench.failures, 0);
  EXPECT_EQ(line.resets, 5);
  d.Poll();
  EXPECT_EQ(bench.failures, 1);
  EXPECT_EQ(line.resets, 5);
  EXPECT_FLOAT_EQ(d.Value(1), 45.3f);  // the last value stays
  Polls(30);
  EXPECT_EQ(line.resets, 5);
}

TEST_F(HygrocalDialogueTest, AnAnswerClearsTheMissesAndTheSeries) {
  line.answers.erase("SEND");
  Ready();
  Polls(10 + 8);  // one series, set up again
  EXPECT_EQ(d.Silent().Series(), 1);
  line.input.push_back("RH 50.0 TP 20.0\r\n");
  d.Poll();
  EXPECT_EQ(d.Silent().Series(), 0);
  EXPECT_EQ(d.Silent().Misses(), 0);
  EXPECT_FLOAT_EQ(d.Value(1), 50.0f);
}

TEST_F(HygrocalDialogueTest, OnlyTheReadThatEndsInLfIsDecoded) {
  Ready();
  line.input = {"RH 45.3 TP 2", "2.1\r\n"};
  d.Poll();
  EXPECT_EQ(line.Sent("SEND"), 1);  // a part: no new request, no miss
  EXPECT_EQ(d.Silent().Misses(), 0);
  d.Poll();
  EXPECT_EQ(d.Value(1), 0.0f);  // "2.1" alone holds no field
  EXPECT_EQ(line.Sent("SEND"), 2);
  d.Poll();
  EXPECT_FLOAT_EQ(d.Value(1), 45.3f);
  line.input = {"garbage without fields\r\n"};
  d.Poll();
  EXPECT_FLOAT_EQ(d.Value(1), 45.3f);
  EXPECT_EQ(line.Sent("SEND"), 4);
}

TEST(DecodeReading, FieldsTwoCharactersAfterTheirNamesAndTheHumidityLimits) {
  struct Case {
    const char* text;
    bool ok;
    float humidity, temperature;
  };
  const Case cases[] = {
      {"RH 45.3 TP 22.1\r", true, 45.3f, 22.1f},
      {"RH 104.0 TP 22.1\r", true, 100.0f, 22.1f},
      {"RH -1.5 TP -12.5", true, 0.0f, -12.5f},
      {"RH  45.3 %  TP  22.1 'C", true, 45.3f, 22.1f},
      {"TP 19.5 RH 60", true, 60.0f, 19.5f},
      {"RH= 45.3 TP 22.1", true, 0.0f, 22.1f},  // "=" stands where the number is read
      {"RH 45.3", false, 0, 0},
      {"TP 22.1", false, 0, 0},
      {"RH 45 TP 1e999", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Reading r;
    ASSERT_EQ(DecodeReading(c.text, &r), c.ok);
    if (!c.ok) continue;
    EXPECT_FLOAT_EQ(r.humidity, c.humidity);
    EXPECT_FLOAT_EQ(r.temperature, c.temperature);
  }
}

TEST(HygrocalPorts, Com1WithTheParameterOr48E71) {
  struct Case {
    const char* parameter;
    const char* text;
  };
  const Case cases[] = {{"", "COM1:48,E,7,1"}, {"96,N,8,1", "COM1:96,N,8,1"}};
  for (const auto& c : cases) {
    drv::PortCandidates p = drv::CandidatePorts(c.parameter, kReferencePorts);
    EXPECT_EQ(p.texts, Texts{c.text});
    EXPECT_FALSE(p.probe);
    EXPECT_FALSE(kReferencePorts.showsPortText);
  }
}

}  // namespace
}  // namespace hygrocal
