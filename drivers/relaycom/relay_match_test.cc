#include "drivers/relaycom/relay_match.h"

#include <gtest/gtest.h>

namespace relaycom {
namespace {

struct MatchCase {
  const char* pattern;
  const char* reply;
  std::optional<float> value;
};

TEST(MatchReplyTest, Patterns) {
  const MatchCase cases[] = {
      {"T=%%DEG", "T=23.5DEG", 23.5f},
      {"T=%%DEG", "T=xxDEG", std::nullopt},
      {"T=%%DEG", "T=23.5deg", std::nullopt},  // the suffix must be there
      {"T=%%DEG", "X=23.5DEG", std::nullopt},
      {"T=%%DEG", "T=DE", std::nullopt},       // too short for prefix and suffix
      {"*TEMP %%", "01 TEMP 18.2", 18.2f},
      {"*TEMP %%", "01 TMP 18.2", std::nullopt},
      {"*T?MP %%", "01 TAMP 18.2", 18.2f},     // the anchor stops at '?'
      {"V?\?=%%", "V12=-4", -4.0f},
      {"V?\?=%%", "V12=0.0", 0.0f},             // 0 written as a number
      {"V?\?=%%", "V12= -0", 0.0f},
      {"V?\?=%%", "V12=abc", std::nullopt},     // no number: 0 that is not written 0
      {"V?\?=%%", "V1", std::nullopt},
      {"%%", "12.5e1", 125.0f},
      {"%%", "inf", std::nullopt},
      {"%%", "nan", std::nullopt},
      {"%%?", "7x", 7.0f},
      {"%%", "", std::nullopt},
  };
  for (const auto& c : cases) {
    auto v = MatchReply(c.reply, c.pattern);
    EXPECT_EQ(v.has_value(), c.value.has_value()) << c.pattern << " / " << c.reply;
    if (v && c.value) {
      EXPECT_FLOAT_EQ(*v, *c.value) << c.pattern << " / " << c.reply;
    }
  }
}

TEST(ParseRelayParamsTest, RequestAndPatternAroundTheDoubleBackslash) {
  auto p = ParseRelayParams("T?\\\\T=%%DEG");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->request, "T?");
  EXPECT_EQ(p->pattern, "T=%%DEG");
  EXPECT_FALSE(ParseRelayParams("T?\\T=%%DEG"));           // one backslash
  EXPECT_FALSE(ParseRelayParams("T?\\\\T=%DEG"));          // no %%
  EXPECT_FALSE(ParseRelayParams(std::string(80, 'R') + "\\\\%%"));  // request too long
  EXPECT_FALSE(ParseRelayParams("R\\\\%%" + std::string(78, 'P')));
  EXPECT_TRUE(ParseRelayParams(std::string(79, 'R') + "\\\\%%"));
}

}  // namespace
}  // namespace relaycom
