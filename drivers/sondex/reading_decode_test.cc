#include "drivers/sondex/reading_decode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sondex {
namespace {

TEST(FindReading, SignThreeDigitsCommaTwoDigitsAndABlank) {
  struct Case {
    const char* bytes;
    std::optional<float> reading;
  };
  const Case cases[] = {
      {"+023,45 ", 23.45f},         {"-005,20 ", -5.2f},
      {"+000,00 ", 0.0f},  // a true zero
      {"+000,05 ", 0.05f},          {"+999,99 ", 999.99f},
      {"xx+023,45 yy", 23.45f},      // noise around it is ignored
      {"3,45 +023,46 +0", 23.46f},   // a stream caught in the middle of a reading
      {"-005,20 +023,45 ", 23.45f},  // the first "+" goes before any "-"
      {"+023,4", std::nullopt},      // incomplete: the rest may come
      {"+023,45", std::nullopt},     // the blank has not come yet
      {"+23,45 ", std::nullopt},     // two digits before the comma
      {"+023.45 ", std::nullopt},    // a point instead of the comma
      {"+023,45x", std::nullopt},    // no blank after it
      {"+0a3,45 ", std::nullopt},    // damaged digits
      {"+0 0,00 ", std::nullopt},   {"+000,0x ", std::nullopt},
      {"", std::nullopt},           {"023,45 ", std::nullopt},  // no sign
  };
  for (const auto& c : cases) {
    std::optional<float> got = FindReading(c.bytes);
    ASSERT_EQ(got.has_value(), c.reading.has_value()) << c.bytes;
    if (got) {
      EXPECT_FLOAT_EQ(*got, *c.reading) << c.bytes;
    }
  }
}

TEST(FindReading, ReadsAsTheDecimalTextAndNegativeZeroIsZero) {
  EXPECT_EQ(*FindReading("+023,45 "), static_cast<float>(23.45));
  EXPECT_EQ(*FindReading("-012,34 "), static_cast<float>(-12.34));
  std::optional<float> zero = FindReading("-000,00 ");
  ASSERT_TRUE(zero);
  EXPECT_EQ(*zero, 0.0f);
  EXPECT_FALSE(std::signbit(*zero));
}

}  // namespace
}  // namespace sondex
