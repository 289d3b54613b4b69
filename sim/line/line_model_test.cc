#include "sim/line/line_model.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(LineModelTest, RequestLinesEndAtCrLfOrBoth) {
  LineModel m({}, "\r\n");
  EXPECT_EQ(m.Receive("A?\r\nB"), std::vector<std::string>{"A?"});
  EXPECT_EQ(m.Receive("?\rC?\n\n"), (std::vector<std::string>{"B?", "C?"}));
}

TEST(LineModelTest, AnswersFromTheTableWithTheDefaultEntryLast) {
  LineModel m({{"*", "?"}, {"T?", "T=1"}}, "\r");
  EXPECT_EQ(m.Answer("T?", {}), "T=1\r");
  EXPECT_EQ(m.Answer("X", {}), "?\r");
  LineFaults silent;
  silent.silent = true;
  EXPECT_EQ(m.Answer("T?", silent), "");
  LineFaults garbage;
  garbage.garbage = true;
  std::string noise = m.Answer("T?", garbage);
  EXPECT_EQ(noise.size(), 5u);
  EXPECT_EQ(noise.find_first_of("\r\n"), 4u);
  m.SetReply("T?", "T=2");
  EXPECT_EQ(m.Answer("T?", {}), "T=2\r");
}

TEST(LineModelTest, EscapesAndTables) {
  EXPECT_EQ(UnescapeText("a\\r\\n\\t\\\\\\x41\\0"), std::string("a\r\n\t\\A\0", 7));
  std::string error;
  auto t = ParseReplyTable("# comment\nT?\tT=23.5DEG\r\n\nS?\t01 TEMP 18.2\n", &error);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->size(), 2u);
  EXPECT_EQ((*t)[1].reply, "01 TEMP 18.2");
  EXPECT_FALSE(ParseReplyTable("no tab here\n", &error));
  EXPECT_EQ(error, "line 1: no TAB between request and reply");
}

}  // namespace
}  // namespace sim
