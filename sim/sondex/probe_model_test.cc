#include "sim/sondex/probe_model.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(ProbeModel, ReadingTexts) {
  EXPECT_EQ(ProbeModel::ReadingText(23.45f), "+023,45 ");
  EXPECT_EQ(ProbeModel::ReadingText(-5.2f), "-005,20 ");
  EXPECT_EQ(ProbeModel::ReadingText(0.0f), "+000,00 ");
  EXPECT_EQ(ProbeModel::ReadingText(-0.001f), "+000,00 ");
  EXPECT_EQ(ProbeModel::ReadingText(1234.0f), "+999,99 ");
  EXPECT_EQ(ProbeModel::ReadingText(23.45f, true), "+23,45 ");
}

TEST(ProbeModel, OneReadingEveryPeriodWithoutCatchingUp) {
  ProbeFaults fixed;
  fixed.temperature = 21.5f;
  ProbeModel m(ProbeOptions{}, 1000);
  m.SetFaults(fixed);
  EXPECT_EQ(m.Due(1000), "+021,50 ");
  EXPECT_EQ(m.NextDue(), 1250u);
  EXPECT_EQ(m.Due(1249), "");
  EXPECT_EQ(m.Due(1250), "+021,50 ");
  EXPECT_EQ(m.Due(2100), "+021,50 ");  // one, not three
  EXPECT_EQ(m.NextDue(), 2250u);
}

TEST(ProbeModel, TemperatureDrifts) {
  ProbeModel m;
  EXPECT_NEAR(m.Temperature(0), 22.0f, 1.7f);
  EXPECT_NE(m.Temperature(0), m.Temperature(20000));
}

TEST(ProbeModel, Faults) {
  ProbeFaults f;
  f.temperature = 23.45f;
  f.splitAt = 6;
  f.splitGapMs = 300;
  ProbeModel m(ProbeOptions{1000, 22.0f, 1}, 0);
  m.SetFaults(f);
  EXPECT_EQ(m.Due(0), "+023,4");
  EXPECT_EQ(m.NextDue(), 300u);
  EXPECT_EQ(m.Due(299), "");
  EXPECT_EQ(m.Due(300), "5 ");

  f = {};
  f.temperature = 23.45f;
  f.twoDigits = true;
  m.SetFaults(f);
  EXPECT_EQ(m.Due(1000), "+23,45 ");

  f.twoDigits = false;
  f.garbage = true;
  m.SetFaults(f);
  std::string noisy = m.Due(2000);
  ASSERT_EQ(noisy.size(), 13u);
  EXPECT_EQ(noisy.substr(5), "+023,45 ");
  EXPECT_EQ(noisy.substr(0, 5).find_first_of("+-, "), std::string::npos);

  f = {};
  f.silent = true;
  m.SetFaults(f);
  EXPECT_EQ(m.Due(3000), "");
  m.SetFaults({});
  EXPECT_EQ(m.Due(4000, false), "");  // at another speed
  EXPECT_EQ(m.Due(5000), ProbeModel::ReadingText(m.Temperature(5000)));
}

}  // namespace
}  // namespace sim
