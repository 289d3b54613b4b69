#include "sim/transmitter/answer_queue.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(AnswerQueue, AnAnswerLeavesAtItsTimeAndNeverBeforeTheOneAhead) {
  AnswerQueue q;
  EXPECT_FALSE(q.NextDue());
  q.Push("first\r", 100);
  q.Push("second\r", 50);  // due earlier, but waits for the first
  EXPECT_EQ(q.NextDue(), 100u);
  EXPECT_EQ(q.Due(99), "");
  EXPECT_EQ(q.Due(100), "first\rsecond\r");
  EXPECT_FALSE(q.NextDue());
}

TEST(AnswerQueue, SplitsIntoPiecesGapApart) {
  struct Case {
    const char* answer;
    int parts;
    std::vector<std::string> pieces;
  } cases[] = {
      {"abcdef", 3, {"ab", "cd", "ef"}},
      {"abc", 2, {"a", "bc"}},
      {"ab", 5, {"a", "b"}},  // at most one a byte
      {"abc", 0, {"abc"}},    // at least one
      {"", 3, {""}},
  };
  for (const Case& c : cases) {
    AnswerQueue q;
    q.Push(c.answer, 10, c.parts, 40);
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(q.NextDue(), 10 + 40 * i) << c.answer << " " << c.parts;
      EXPECT_EQ(q.Due(10 + 40 * i), c.pieces[i]) << c.answer << " " << c.parts;
    }
    EXPECT_FALSE(q.NextDue()) << c.answer << " " << c.parts;
  }
}

TEST(NoiseText, TheSameSeedGivesTheSameNoiseFromTheCharactersGiven) {
  uint32_t a = 7, b = 7;
  std::string n = NoiseText(&a, 64, "xyz");
  EXPECT_EQ(n, NoiseText(&b, 64, "xyz"));
  EXPECT_EQ(n.find_first_not_of("xyz"), std::string::npos);
  EXPECT_NE(NoiseText(&a, 64, "xyz"), n);  // the state moved on
}

}  // namespace
}  // namespace sim
