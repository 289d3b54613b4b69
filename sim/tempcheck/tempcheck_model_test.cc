#include "sim/tempcheck/tempcheck_model.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sim {
namespace {

constexpr const char* kMeans = "?Tmoyen, ?Hmoyen, ?HomogT, ?HomogH, ?TRosee\n";

TEST(TempcheckModel, AnswersEachKeyInOrderWithCrLf) {
  TempcheckModel m({}, 0);
  m.Receive("?Tmoyen, ?Hmo", 100);
  m.Receive("yen, ?HomogT, ?HomogH, ?TRosee\n", 110);
  EXPECT_EQ(m.Due(129), "");
  std::string a = m.Due(130);
  ASSERT_EQ(a.substr(a.size() - 2), "\r\n");
  const char* keys[] = {"Tmoyen=", ", Hmoyen=", ", HomogT=", ", HomogH=", ", TRosee="};
  size_t at = 0;
  for (const char* k : keys) {
    size_t found = a.find(k, at);
    ASSERT_NE(found, std::string::npos) << k << " in " << a;
    at = found + 1;
  }
  EXPECT_EQ(m.Queries(), std::vector<std::string>{"?Tmoyen, ?Hmoyen, ?HomogT, ?HomogH, ?TRosee"});
}

TEST(TempcheckModel, TheMeanFollowsTheSensorsAndAbsentSensorsReadZero) {
  TempcheckOptions o;
  o.sensors = 9;
  TempcheckModel m(o, 0);
  double sum = 0;
  for (int i = 1; i <= 9; ++i) sum += std::atof(m.ValueText("T" + std::to_string(i), 5000).c_str());
  EXPECT_NEAR(std::atof(m.ValueText("Tmoyen", 5000).c_str()), sum / 9, 0.01);
  EXPECT_EQ(m.ValueText("T10", 5000), "0.00");
  EXPECT_EQ(m.ValueText("T16", 5000), "");
  EXPECT_NE(m.ValueText("T1", 0), m.ValueText("T1", 20000));  // it drifts
  double dew = std::atof(m.ValueText("TRosee", 0).c_str());
  EXPECT_LT(dew, std::atof(m.ValueText("Tmoyen", 0).c_str()));
}

TEST(TempcheckModel, Faults) {
  TempcheckModel m({}, 0);
  TempcheckFaults f;
  f.fixed = {{"T1", "0.0"}, {"T2", "21.5"}};
  f.missingKeys = {"T3"};
  m.SetFaults(f);
  m.Receive("?T1, ?T2, ?T3, ?X\n", 0);
  EXPECT_EQ(m.Due(1000), "T1=0.0, T2=21.5, X=ERR\r\n");
  f = {};
  f.noLineEnd = true;
  m.SetFaults(f);
  m.Receive("?T1\n", 2000);
  EXPECT_EQ(m.Due(3000).find('\n'), std::string::npos);
  f = {};
  f.garbage = true;
  m.SetFaults(f);
  m.Receive(kMeans, 4000);
  std::string noise = m.Due(5000);
  EXPECT_EQ(noise.find('='), std::string::npos);
  EXPECT_EQ(noise.substr(noise.size() - 2), "\r\n");
  f = {};
  f.silent = true;
  m.SetFaults(f);
  m.Receive(kMeans, 6000);
  EXPECT_EQ(m.Due(7000), "");
  EXPECT_FALSE(m.NextDue());
  m.Receive("hello\n", 8000, true);  // no "?" item: no answer
  EXPECT_FALSE(m.NextDue());
}

TEST(TempcheckModel, SplitAnswersComeInPiecesInOrder) {
  TempcheckModel m({}, 0);
  TempcheckFaults f;
  f.splitParts = 3;
  f.splitGapMs = 100;
  m.SetFaults(f);
  m.Receive("?T1, ?T2\n", 0);
  std::string a = m.Due(20), b = m.Due(120), c = m.Due(220);
  EXPECT_FALSE(a.empty());
  EXPECT_FALSE(b.empty());
  EXPECT_EQ(c.substr(c.size() - 2), "\r\n");
  EXPECT_EQ((a + b + c).find("T1="), 0u);
}

}  // namespace
}  // namespace sim
