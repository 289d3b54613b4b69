#include "plugins/link/exchange_text.h"

#include <gtest/gtest.h>

namespace plugins {
namespace {

TEST(ExchangeText, RequestsAreWrittenAsTheEditorReadsThem) {
  EXPECT_EQ(FastValueRequest("ConsChaud", 1, 85.0f), "voie=ConsChaud seg=1 val=85.0 /fast");
  EXPECT_EQ(FastValueRequest("ConsFroid", 0, -42.25f), "voie=ConsFroid seg=0 val=-42.2 /fast");
  EXPECT_EQ(ValueRequest("conschaud", 0, 120.0f), "voie=conschaud seg=0 val=120.0");
  EXPECT_EQ(DurationRequest("ConsNacelle", 1, 3600), "voie=ConsNacelle seg=1 duree=3600");
  EXPECT_EQ(SegmentQuery("ConsNacelle", -1), "voie=ConsNacelle seg=-1 ?");
  EXPECT_EQ(SegmentQuery("consfroid", 1), "voie=consfroid seg=1 ?");
  EXPECT_EQ(RangeQuery("ConsChaud"), "voie=ConsChaud range?");
  EXPECT_EQ(LoopCountRequest(25), "bouc=0 count=25");
}

TEST(ExchangeText, KeysAreFoundAnywhereAndReadAsLeadingNumbers) {
  std::string_view a = "voie=conschaud seg=0 val=85.5 duree=3600";
  EXPECT_FLOAT_EQ(*FindFloat(a, "val="), 85.5f);
  EXPECT_EQ(*FindLong(a, "duree="), 3600);
  EXPECT_FALSE(FindFloat(a, "min="));
  EXPECT_EQ(*FindLong("count=12abc", "count="), 12);
  EXPECT_EQ(*FindLong("count=", "count="), 0);  // the key without a number reads as 0
  EXPECT_EQ(*FindLong("duree=1 duree=2", "duree="), 1);  // the first occurrence
  EXPECT_EQ(*FindRest("bouc=0 count=3 dureeprog=12:00:00 (3 x 4:00:00)", "dureeprog="),
            "12:00:00 (3 x 4:00:00)");
  EXPECT_FALSE(FindRest("bouc=0 count=3", "dureeprog="));
}

struct ChannelCase {
  const char* answer;
  bool valid;
  SegmentEntry s0, s1, s2;
  int timed;
};

class ChannelAnswerTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelAnswerTest, ReadsPairsAndCountsTimedOnes) {
  const ChannelCase& c = GetParam();
  ChannelAnswer a = ParseChannelAnswer(c.answer);
  EXPECT_EQ(a.valid, c.valid);
  EXPECT_EQ(a.timed, c.timed);
  const SegmentEntry* want[3] = {&c.s0, &c.s1, &c.s2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(a.segments[i].value, want[i]->value) << "segment " << i;
    EXPECT_EQ(a.segments[i].duration, want[i]->duration) << "segment " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ChannelAnswerTest,
    ::testing::Values(
        ChannelCase{":20 3600 80 3600 20 60", true, {20, 3600}, {80, 3600}, {20, 60}, 3},
        ChannelCase{":20 3600 80 3600 20 60 0 0", true, {20, 3600}, {80, 3600}, {20, 60}, 3},
        ChannelCase{":20 3600 80 0 20 60 5 10", true, {20, 3600}, {80, 0}, {20, 60}, 3},
        ChannelCase{"20 3600 80 3600 20 60", false, {}, {}, {}, 0},
        ChannelCase{"", false, {}, {}, {}, 0},
        ChannelCase{":", true, {}, {}, {}, 0},
        ChannelCase{":  7.5\t10 ", true, {7.5f, 10}, {}, {}, 1},
        // A fourth timed pair counts; a fifth never does.
        ChannelCase{":1 1 2 2 3 3 4 4 5 5 6 6", true, {1, 1}, {2, 2}, {3, 3}, 4},
        // A word beyond 19 characters is cut there, not split into two words.
        ChannelCase{":1234567890123456789999 60 5 5", true, {1234567890123456789.0f, 60}, {5, 5}, {}, 2}));

}  // namespace
}  // namespace plugins
