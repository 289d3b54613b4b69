#include "drivers/calref/reference_dialogue.h"

#include <gtest/gtest.h>

#include "drivers/calref/scripted_line.h"

namespace calref {
namespace {

using testing::ScriptedLine;

TEST(AnswerBuffer, AnAnswerIsTheReadThatEndsInLfAlone) {
  ScriptedLine line;
  line.open = true;
  line.input = {"RH 45", ".3 TP 22.1\r\n"};
  AnswerBuffer b;
  std::string_view read;
  EXPECT_EQ(b.ReadFrom(line, &read), AnswerBuffer::Got::Part);
  ASSERT_EQ(b.ReadFrom(line, &read), AnswerBuffer::Got::Answer);
  EXPECT_EQ(read, ".3 TP 22.1\r\n");
  EXPECT_EQ(b.ReadFrom(line, &read), AnswerBuffer::Got::Nothing);
}

TEST(AnswerBuffer, AFullBufferReadsNothingMoreUntilTheNextRequest) {
  ScriptedLine line;
  line.open = true;
  line.input = {std::string(AnswerBuffer::kSize - 1, 'x'), "yz\n"};
  AnswerBuffer b;
  std::string_view read;
  EXPECT_EQ(b.ReadFrom(line, &read), AnswerBuffer::Got::Part);
  EXPECT_EQ(b.ReadFrom(line, &read), AnswerBuffer::Got::Part);  // "y", the room left
  EXPECT_EQ(b.ReadFrom(line, &read), AnswerBuffer::Got::Nothing);
  b.Restart();
  ASSERT_EQ(b.ReadFrom(line, &read), AnswerBuffer::Got::Answer);
  EXPECT_EQ(read, "z\n");
}

TEST(AnswerText, DropsTheLineEndAndStopsAtANul) {
  using namespace std::string_literals;
  EXPECT_EQ(AnswerText("T15=0.0\r\n", 2), "T15=0.0");
  EXPECT_EQ(AnswerText("RH 45.3 TP 22.1\r\n", 1), "RH 45.3 TP 22.1\r");
  EXPECT_EQ(AnswerText("\n", 2), "");
  EXPECT_EQ(AnswerText("RH 4\0TP 9\n"s, 1), "RH 4");
}

class Dialogue : public ReferenceDialogue {
 public:
  using ReferenceDialogue::ReferenceDialogue;
  using ReferenceDialogue::Fail;
  int exchanges = 0, restarts = 0;

 protected:
  void Restart() override { ++restarts; }
  void Exchange() override { ++exchanges; }
};

TEST(ReferenceDialogue, ScriptCompiledOnceAndRestartOnlyOnARisingEdge) {
  ScriptedLine line;
  testing::CountingBench bench;
  Dialogue d(line, bench, 5, 1);
  bench.running = true;
  d.Poll();
  d.Poll();
  EXPECT_EQ(bench.compiled, 1);
  EXPECT_EQ(d.exchanges, 2);
  d.Fail();
  EXPECT_EQ(bench.failures, 1);
  for (int i = 0; i < 3; ++i) d.Poll();  // failed while running: waits for a stop
  EXPECT_EQ(d.exchanges, 2);
  EXPECT_EQ(d.restarts, 0);
  bench.running = false;
  d.Poll();
  EXPECT_EQ(d.restarts, 0);
  bench.running = true;
  d.Poll();
  EXPECT_EQ(d.restarts, 1);
  EXPECT_EQ(bench.restarts, 1);
  EXPECT_FALSE(d.Failed());
  EXPECT_EQ(d.Silent().Series(), 0);
  d.Poll();
  EXPECT_EQ(d.exchanges, 3);
  EXPECT_EQ(d.Value(0), 0.0f);
}

TEST(Silence, SeriesOfTenAndTheLimit) {
  Silence s(1);
  int ends = 0;
  for (int i = 0; i < 20; ++i) ends += s.Miss();
  EXPECT_EQ(ends, 2);
  EXPECT_TRUE(s.Failed());
  s.Clear();
  EXPECT_FALSE(s.Failed());
  s.SetFailed();
  EXPECT_EQ(s.Series(), 2);
}

}  // namespace
}  // namespace calref
