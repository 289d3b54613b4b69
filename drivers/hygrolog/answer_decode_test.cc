#include "drivers/hygrolog/answer_decode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hygrolog {
namespace {

struct Case {
  const char* text;
  bool ok;
  float humidity;
  float temperature;
};

TEST(AnswerDecode, FieldsLimitsAndMisses) {
  const Case cases[] = {
      {"RH= 45.3 %RH T= 22.1 'C", true, 45.3f, 22.1f},
      {"RH=101.2 %RH T= 22.1 'C", true, 100.0f, 22.1f},
      {"RH= -0.4 %RH T= 22.1 'C", true, 0.0f, 22.1f},
      {"RH= 45.3 %RH T= -12.5 'C", true, 45.3f, -12.5f},
      {"RH 55.0 TP 19.5", true, 55.0f, 19.5f},       // the short field names
      {"TP 19.5 RH= 60 T= 30", true, 60.0f, 19.5f},  // TP wins over T=
      {"RH=abc T= 21", true, 0.0f, 21.0f},           // a humidity that is no number
      {"RH= 45.3 %RH", false, 0, 0},                 // no temperature field
      {"T= 22.1 'C", false, 0, 0},                   // no humidity field
      {"", false, 0, 0},
      {"RH= 4.53e1 T= 2.21E+1", true, 45.3f, 22.1f},
      {"RH= 45.3e T= 22.", true, 45.3f, 22.0f},  // an exponent without digits stops
      {"RH= 45 T= 1e999", false, 0, 0},          // a temperature beyond a float
  };
  for (const auto& c : cases) {
    Measurement m;
    ASSERT_EQ(DecodeAnswer(c.text, &m), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_FLOAT_EQ(m.humidity, c.humidity) << c.text;
    EXPECT_FLOAT_EQ(m.temperature, c.temperature) << c.text;
  }
}

}  // namespace
}  // namespace hygrolog
