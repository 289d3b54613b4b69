#include "sim/multilog/logger_model.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

class LoggerModelTest : public ::testing::Test {
 protected:
  // The answer to one command sent at 1000 ms, all of it (pieces, delays included).
  std::string Ask(const std::string& command) {
    model.Receive(command + "\r", 1000);
    return model.Due(100000);
  }
  LoggerModel model{LoggerOptions{}, 0};
};

TEST_F(LoggerModelTest, ModelAndChannelQueries) {
  EXPECT_EQ(Ask("A?MOD"), "Multilog \r");
  LoggerFaults f;
  f.tenths[0] = 235;
  f.tenths[2] = -12;
  model.SetFaults(f);
  EXPECT_EQ(Ask("A?X  "), "235\r");
  EXPECT_EQ(Ask("C?X  "), "-12\r");
  EXPECT_EQ(Ask("c?x"), "-12\r");
  EXPECT_EQ(Ask("I?X  "), "");  // no ninth channel
  EXPECT_EQ(Ask("A?Y  "), "");
  EXPECT_EQ(Ask("A?X 1"), "");
  EXPECT_EQ(model.Commands().back(), "A?X 1");
  EXPECT_EQ(model.Commands()[1], "A?X  ");  // blanks kept
}

TEST_F(LoggerModelTest, AnswersComeAfterTheirDelay) {
  model.Receive("A?MOD\r", 1000);
  EXPECT_EQ(model.Due(1005), "");
  EXPECT_EQ(model.NextDue(), 1010u);
  EXPECT_EQ(model.Due(1010), "Multilog \r");
  EXPECT_FALSE(model.NextDue());
}

TEST_F(LoggerModelTest, EachChannelDriftsAroundItsOwnLevel) {
  for (int c = 0; c < kLoggerChannels; ++c) {
    int a = model.Tenths(c, 0), b = model.Tenths(c, 20000);
    EXPECT_NEAR(a, 220 + 5 * c, 14) << c;
    EXPECT_NE(a, b) << c;
  }
}

TEST_F(LoggerModelTest, Faults) {
  LoggerFaults f;
  f.noBlank = true;
  model.SetFaults(f);
  EXPECT_EQ(Ask("A?MOD"), "Multilog\r");
  f = {};
  f.garbage = true;
  model.SetFaults(f);
  std::string noise = Ask("B?X  ");
  ASSERT_EQ(noise.size(), 9u);
  EXPECT_EQ(noise.find_first_of("0123456789+-.\r\n"), 8u);
  f = {};
  f.silent = true;
  model.SetFaults(f);
  EXPECT_EQ(Ask("A?MOD"), "");
  f = {};
  f.splitParts = 2;
  f.splitGapMs = 40;
  f.tenths[0] = 235;
  model.SetFaults(f);
  model.Receive("A?X  \r", 1000);
  EXPECT_EQ(model.Due(1010), "23");
  EXPECT_EQ(model.Due(1049), "");
  EXPECT_EQ(model.Due(1050), "5\r");
  model.Receive("A?MOD\r", 2000, false);  // at another speed
  EXPECT_EQ(model.Due(100000), "");
  EXPECT_EQ(model.LostBytes(), 6u);
}

}  // namespace
}  // namespace sim
