#include "sim/transmitter/transmitter_model.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(TransmitterModel, AnswersTheSetUpAndMeasurements) {
  TransmitterModel m({}, 0);
  m.Receive("S\rSERI H\r", 100);
  EXPECT_EQ(m.Due(114), "");
  EXPECT_EQ(m.Due(115), "4800 E 7 1 HALF\r\n");
  m.Receive("unit m\rSMODE ST", 200);
  m.Receive("OP\r\nECHO OFF\r", 210);
  EXPECT_EQ(m.Due(300), "Units      : metric\r\nOutput mode: STOP\r\n");
  m.SetFaults({.humidity = 45.3f, .temperature = 22.1f});
  m.Receive("SEND\r", 400);
  EXPECT_EQ(m.Due(500), "RH= 45.3 %RH T= 22.1 'C\r");
  EXPECT_EQ(m.Commands(), (std::vector<std::string>{"S", "SERI H", "unit m", "SMODE STOP", "ECHO OFF", "SEND"}));
}

TEST(TransmitterModel, ValuesDriftOverTime) {
  TransmitterModel m({}, 0);
  EXPECT_NE(m.MeasurementText(0), m.MeasurementText(5000));
  for (uint64_t t = 0; t < 600000; t += 997) {
    EXPECT_GT(m.Humidity(t), 30.0f);
    EXPECT_LT(m.Humidity(t), 60.0f);
    EXPECT_NEAR(m.Temperature(t), 22.0f, 2.0f);
  }
}

struct FaultCase {
  const char* name;
  TransmitterFaults faults;
  const char* command;
  std::string expected;  // all that is due 10 s later
};

TEST(TransmitterModel, Faults) {
  const FaultCase cases[] = {
      {"silent", {.silent = true}, "SEND", ""},
      {"no STOP", {.noStop = true}, "SMODE STOP", "Output mode: RUN\r\n"},
      {"missing field", {.missingTemperature = true, .humidity = 50.0f}, "SEND", "RH= 50.0 %RH\r"},
      {"high", {.humidity = 101.2f, .temperature = 20.0f}, "SEND", "RH=101.2 %RH T= 20.0 'C\r"},
      {"low", {.humidity = -0.4f, .temperature = 20.0f}, "SEND", "RH= -0.4 %RH T= 20.0 'C\r"},
  };
  for (const auto& c : cases) {
    TransmitterModel m({}, 0);
    m.SetFaults(c.faults);
    m.Receive(std::string(c.command) + "\r", 0);
    EXPECT_EQ(m.Due(10000), c.expected) << c.name;
  }
}

TEST(TransmitterModel, GarbageAndOverlongAnswersHoldNoField) {
  TransmitterModel m({}, 0);
  m.SetFaults({.garbage = true});
  m.Receive("SEND\r", 0);
  std::string noise = m.Due(1000);
  ASSERT_EQ(noise.back(), '\r');
  EXPECT_EQ(noise.find("RH"), std::string::npos);
  m.SetFaults({.overlong = 300});
  m.Receive("SEND\r", 2000);
  std::string longer = m.Due(3000);
  EXPECT_EQ(longer.size(), 300u);
  EXPECT_EQ(longer.find_first_of("\r\n"), std::string::npos);
}

TEST(TransmitterModel, SplitAndLateAnswersComeInPiecesAndOrder) {
  TransmitterModel m({.answerDelayMs = 10}, 0);
  m.SetFaults({.splitParts = 3, .splitGapMs = 100, .lateMs = 500, .humidity = 45.3f, .temperature = 22.1f});
  m.Receive("SEND\r", 0);
  EXPECT_EQ(m.Due(509), "");
  std::string a = m.Due(510), b = m.Due(610), c = m.Due(710);
  EXPECT_FALSE(a.empty());
  EXPECT_FALSE(b.empty());
  EXPECT_EQ(a + b + c, "RH= 45.3 %RH T= 22.1 'C\r");
  EXPECT_FALSE(m.NextDue().has_value());
}

TEST(TransmitterModel, BytesOnAMismatchedLineAreLost) {
  TransmitterModel m({}, 0);
  m.Receive("SEND\r", 0, false);
  EXPECT_EQ(m.Due(1000), "");
  EXPECT_TRUE(m.Commands().empty());
  EXPECT_EQ(m.LostBytes(), 5u);
}

}  // namespace
}  // namespace sim

namespace sim {
namespace {

TEST(TransmitterModel, AsTheCalibrationReference) {
  TransmitterOptions o;
  o.referenceForm = true;
  TransmitterModel m(o);
  TransmitterFaults f;
  f.humidity = 45.3f;
  f.temperature = 22.1f;
  m.SetFaults(f);
  m.Receive("SEND\r", 0);
  EXPECT_EQ(m.Due(1000), "RH 45.3 TP 22.1\r\n");
  f.muteMeasurements = true;
  m.SetFaults(f);
  m.Receive("SEND\rSERI H\r", 2000);
  EXPECT_EQ(m.Due(3000), "4800 E 7 1 HALF\r\n");
  f = {};
  f.garbage = true;
  m.SetFaults(f);
  m.Receive("SEND\r", 4000);
  std::string noise = m.Due(5000);
  EXPECT_EQ(noise.substr(noise.size() - 2), "\r\n");
  EXPECT_EQ(noise.find("RH"), std::string::npos);
}

}  // namespace
}  // namespace sim
