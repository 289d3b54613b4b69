#include "sim/probebus/probe_bus_model.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

BusProbe Fixed(int address, float humidity, float temperature, AnswerFormat format = AnswerFormat::Percent) {
  BusProbe p;
  p.address = address;
  p.format = format;
  p.fixedHumidity = humidity;
  p.fixedTemperature = temperature;
  return p;
}

TEST(ProbeBusModel, OnlyTheAddressedProbeAnswersAfterItsDelay) {
  ProbeBusModel bus(10);
  bus.SetProbe(Fixed(5, 45.3f, 22.1f));
  bus.SetProbe(Fixed(7, 50.0f, -3.5f, AnswerFormat::Short));
  bus.Receive("SEND 05\r", 100);
  bus.Receive("\n", 101);  // a request ends with its LF
  EXPECT_EQ(bus.Due(110), "");
  EXPECT_EQ(bus.NextDue(), 111u);
  EXPECT_EQ(bus.Due(111), "RH=  45.3 %RH T=  22.1 'C\r\n");
  bus.Receive("SEND 7\r\nSEND 08\r\n", 200);
  EXPECT_EQ(bus.Due(1000), "H= 50.0 T= -3.5\r\n");  // nobody at 8
  ASSERT_EQ(bus.Requests().size(), 3u);
  EXPECT_EQ(bus.Requests()[2].address, 8);
}

TEST(ProbeBusModel, FaultsChangeTheAnswers) {
  ProbeBusModel bus(10);
  BusProbe p = Fixed(1, 40, 20);
  p.faults.silent = true;
  bus.SetProbe(p);
  bus.Receive("SEND 01\r\n", 0);
  EXPECT_FALSE(bus.NextDue());
  bus.Probe(1)->faults = {false, true, 0};
  bus.Receive("SEND 01\r\n", 0);
  std::string garbled = bus.Due(100);
  EXPECT_EQ(garbled.size(), 26u);
  EXPECT_EQ(garbled.find('='), std::string::npos);
  bus.Probe(1)->faults = {false, false, 500};
  bus.Receive("SEND 01\r\n", 0);
  EXPECT_EQ(bus.NextDue(), 510u);
}

TEST(ProbeBusModel, BytesAtOtherSettingsAreLost) {
  ProbeBusModel bus(10);
  bus.SetProbe(Fixed(1, 40, 20));
  bus.Receive("SEND 01\r\n", 0, false);
  EXPECT_FALSE(bus.NextDue());
  EXPECT_EQ(bus.LostBytes(), 9u);
}

TEST(ProbeBusModel, ValuesDriftAroundTheirCentres) {
  ProbeBusModel bus(10, 0);
  BusProbe p;
  p.address = 3;
  float h0 = bus.Humidity(p, 0), h1 = bus.Humidity(p, 15000);
  EXPECT_NE(h0, h1);
  EXPECT_NEAR(h1, 45.0f, 2.01f);
  EXPECT_NEAR(bus.Temperature(p, 40000), 22.0f, 0.51f);
}

TEST(RequestedAddress, ReadsTheDecimalAddress) {
  EXPECT_EQ(RequestedAddress("SEND 05"), 5);
  EXPECT_EQ(RequestedAddress("send 31 "), 31);
  EXPECT_EQ(RequestedAddress("SEND 123"), 123);
  EXPECT_EQ(RequestedAddress("SEND"), -1);
  EXPECT_EQ(RequestedAddress("SEND x1"), -1);
  EXPECT_EQ(RequestedAddress("SMODE STOP"), -1);
}

}  // namespace
}  // namespace sim
