#include "drivers/multilog/answer_decode.h"

#include <gtest/gtest.h>

namespace multilog {
namespace {

TEST(ChannelQuery, LetterQuestionMarkXAndTwoBlanks) {
  EXPECT_EQ(ChannelQuery(0), "A?X  ");
  EXPECT_EQ(ChannelQuery(2), "C?X  ");
  EXPECT_EQ(ChannelQuery(7), "H?X  ");
}

TEST(DecodeTenths, NumberAtTheStartTimesATenth) {
  struct Case {
    const char* line;
    bool ok;
    float value;
  };
  const Case cases[] = {
      {"235", true, 23.5f},   {"-12", true, -1.2f}, {"  235", true, 23.5f}, {"+5", true, 0.5f},
      {"235 C", true, 23.5f}, {"0", true, 0.0f},    {"12.5", true, 1.25f},  {".5", true, 0.05f},
      {"-0004", true, -0.4f}, {"", false, 0},       {"abc", false, 0},      {"-", false, 0},
      {"+-5", false, 0},      {"inf", false, 0},    {"nan", false, 0},      {"1e999", false, 0},
      {". 5", false, 0},
  };
  for (const auto& c : cases) {
    float v = -99;
    ASSERT_EQ(DecodeTenths(c.line, &v), c.ok) << c.line;
    if (c.ok)
      EXPECT_FLOAT_EQ(v, c.value) << c.line;
    else
      EXPECT_EQ(v, -99) << "untouched: " << c.line;
  }
}

}  // namespace
}  // namespace multilog
