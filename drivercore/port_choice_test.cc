#include "drivercore/port_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace drv {
namespace {

using Texts = std::vector<std::string>;

TEST(CandidatePorts, ParameterFormsOfEachRule) {
  struct Case {
    const PortChoiceRule* rule;
    const char* parameter;
    Texts texts;
    bool givenPort;
    bool probe;
  };
  const Texts scan48E = {"COM1:48,E,7,1", "COM2:48,E,7,1", "COM3:48,E,7,1", "COM4:48,E,7,1"};
  const Case cases[] = {
      {&kTransmitterPorts, "", scan48E, false, true},
      {&kTransmitterPorts, "COM3", {"COM3:48,E,7,1"}, true, false},
      {&kTransmitterPorts, "com3:96,N,8,1", {"COM3:96,N,8,1"}, true, false},
      {&kTransmitterPorts, "COM3:", {"COM3:48,E,7,1"}, true, false},
      {&kTransmitterPorts, "COM3:baud=9600 parity=N data=8 stop=1", {"COM3:baud=9600 parity=N data=8 stop=1"}, true, false},
      {&kTransmitterPorts, "96,N,8,1", {"COM1:96,N,8,1", "COM2:96,N,8,1", "COM3:96,N,8,1", "COM4:96,N,8,1"}, false, true},
      {&kProbePorts, "COM12", {"COM12:19,N,8,1"}, true, true},
      {&kProbePorts, "", {"COM1:19,N,8,1", "COM2:19,N,8,1", "COM3:19,N,8,1", "COM4:19,N,8,1"}, false, true},
      {&kHumidityReferencePorts, "", {"COM1:48,E,7,1"}, false, false},
      {&kHumidityReferencePorts, "96,N,8,1", {"COM1:96,N,8,1"}, false, false},
      {&kMultiReferencePorts, "", {"COM1:9600,N,8,1", "COM2:9600,N,8,1", "COM3:9600,N,8,1", "COM4:9600,N,8,1"}, false, true},
      {&kLoggerPorts, "96,N,8,1", {"COM1:96,N,8,1", "COM2:96,N,8,1", "COM3:96,N,8,1", "COM4:96,N,8,1"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    PortCandidates got = CandidatePorts(c.parameter, *c.rule);
    EXPECT_EQ(got.texts, c.texts);
    EXPECT_EQ(got.givenPort, c.givenPort);
    EXPECT_EQ(got.probe, c.probe);
  }
}

TEST(ChoosePort, FirstAcceptedPortAndTheTwoFailureTexts) {
  std::map<std::string, Probe> line = {{"COM1:48,N,8,1", Probe::NotOpened},
                                       {"COM2:48,N,8,1", Probe::NoAnswer},
                                       {"COM3:48,N,8,1", Probe::Accepted},
                                       {"COM4:48,N,8,1", Probe::Accepted}};
  Texts tried;
  auto probe = [&](const std::string& t) {
    tried.push_back(t);
    return line[t];
  };
  PortCandidates c = CandidatePorts("", kLoggerPorts);
  PortChoice ok = ChoosePort(c, kLoggerPorts, probe);
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.portText, "COM3:48,N,8,1");
  EXPECT_EQ(tried, (Texts{"COM1:48,N,8,1", "COM2:48,N,8,1", "COM3:48,N,8,1"}));

  line["COM3:48,N,8,1"] = line["COM4:48,N,8,1"] = Probe::NoAnswer;
  PortChoice silent = ChoosePort(c, kLoggerPorts, probe);
  EXPECT_FALSE(silent.ok);
  EXPECT_STREQ(silent.failureText, "Erreur de communication");

  for (auto& [text, r] : line) r = Probe::NotOpened;
  PortChoice none = ChoosePort(c, kLoggerPorts, probe);
  EXPECT_STREQ(none.failureText, "Aucun port s\xE9rie disponible");
  EXPECT_STREQ(ChoosePort(c, kMultiReferencePorts, probe).failureText, kNoPortText);
}

TEST(ChoosePort, UnprobedCandidateIsTakenWithoutOpening) {
  int probes = 0;
  auto probe = [&](const std::string&) { return ++probes, Probe::NotOpened; };
  PortChoice c = ChoosePort(CandidatePorts("COM3", kTransmitterPorts), kTransmitterPorts, probe);
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.portText, "COM3:48,E,7,1");
  EXPECT_EQ(probes, 0);
}

}  // namespace
}  // namespace drv
