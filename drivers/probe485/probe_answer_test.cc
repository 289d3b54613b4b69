#include "drivers/probe485/probe_answer.h"

#include <gtest/gtest.h>

#include <optional>

namespace probe485 {
namespace {

TEST(ProbeRequest, TheAddressHasAtLeastTwoDigits) {
  EXPECT_EQ(ProbeRequest(5), "SEND 05\r\n");
  EXPECT_EQ(ProbeRequest(0), "SEND 00\r\n");
  EXPECT_EQ(ProbeRequest(31), "SEND 31\r\n");
  EXPECT_EQ(ProbeRequest(123), "SEND 123\r\n");
}

struct AnswerCase {
  std::string text;
  std::optional<std::pair<float, float>> reading;  // humidity, temperature
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, AreDecoded) {
  ProbeReading r{-1, -1};
  bool ok = DecodeProbeAnswer(GetParam().text, &r);
  ASSERT_EQ(ok, GetParam().reading.has_value());
  if (!ok) {
    EXPECT_EQ(r.humidity, -1);  // untouched
    return;
  }
  EXPECT_FLOAT_EQ(r.humidity, GetParam().reading->first);
  EXPECT_FLOAT_EQ(r.temperature, GetParam().reading->second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Answers,
    ::testing::Values(
        AnswerCase{"RH= 45.3 %RH T= 22.1 'C", std::pair{45.3f, 22.1f}},
        AnswerCase{"RH= 45.3 %RH T= 22.1 'C\r\n", std::pair{45.3f, 22.1f}},
        AnswerCase{"H=12.5 T=-3.25", std::pair{12.5f, -3.25f}},
        AnswerCase{"T= 8 H=\t+60.0 trailing", std::pair{60.0f, 8.0f}},  // any order, blanks skipped
        AnswerCase{"noise H= 1e1 T=2E-1 more", std::pair{10.0f, 0.2f}},
        AnswerCase{"H=abc T=21", std::pair{0.0f, 21.0f}},  // no digits reads 0, as strtod
        AnswerCase{"RH= 45.3 %RH", std::nullopt},
        AnswerCase{"T= 22.1 'C", std::nullopt},
        AnswerCase{"", std::nullopt},
        AnswerCase{"H=1e999 T=2", std::nullopt},
        AnswerCase{"H=nan T=2", std::pair{0.0f, 2.0f}},  // not a decimal text: 0, as "abc"
        AnswerCase{"H=1 T=-1e39", std::nullopt},
        AnswerCase{std::string("H=1\0T=2", 7), std::nullopt}));  // the text ends at a NUL

}  // namespace
}  // namespace probe485
