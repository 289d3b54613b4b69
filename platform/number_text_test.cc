#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace plat {
namespace {

TEST(ParseFiniteFloat, WholeDecimalNumbersOnly) {
  const std::pair<const char*, std::optional<float>> cases[] = {
      {"12.5", 12.5f},
      {"-3e2", -300.0f},
      {"+4", 4.0f},
      {"0", 0.0f},
      {".5", 0.5f},
      {"1e38", 1e38f},
      {"-0", -0.0f},
      {"", std::nullopt},
      {"12abc", std::nullopt},
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"inf", std::nullopt},
      {"-Infinity", std::nullopt},
      {"0x10", std::nullopt},
      {"1e39", std::nullopt},
      {"-1e300", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"+-5", std::nullopt},
      {"++5", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ParseFiniteFloat(text), want) << '"' << text << '"';
}

TEST(FloatText, ReadsBackExactly) {
  EXPECT_EQ(FloatText(21.5f), "21.5");
  EXPECT_EQ(FloatText(123456789.0f), "123456792");  // the float nearest 123456789, exactly
  EXPECT_EQ(FloatText(0.1f), "0.1");
  for (float f : {0.1f, 1.0f / 3, 123456789.0f, FLT_MAX, -FLT_MIN, 1e-45f, 2.5e-7f}) {
    auto back = ParseFiniteFloat(FloatText(f));
    ASSERT_TRUE(back) << FloatText(f);
    EXPECT_EQ(std::memcmp(&*back, &f, sizeof f), 0) << FloatText(f);
  }
}

TEST(ReadLeadingDecimal, SignPointExponentAndWhatIsNotANumber) {
  EXPECT_DOUBLE_EQ(ReadLeadingDecimal("   +12.5xyz"), 12.5);
  EXPECT_DOUBLE_EQ(ReadLeadingDecimal("\t-.5"), -0.5);
  EXPECT_DOUBLE_EQ(ReadLeadingDecimal("inf"), 0.0);
  EXPECT_DOUBLE_EQ(ReadLeadingDecimal("nan"), 0.0);
  EXPECT_DOUBLE_EQ(ReadLeadingDecimal("0x10"), 0.0);
  EXPECT_DOUBLE_EQ(ReadLeadingDecimal("-"), 0.0);
  EXPECT_DOUBLE_EQ(ReadLeadingDecimal("1e-999"), 0.0);
  EXPECT_TRUE(std::isinf(ReadLeadingDecimal("1e999")));
}

}  // namespace
}  // namespace plat
