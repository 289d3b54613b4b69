#include "drivercore/port_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace drv {
namespace {

using Texts = std::vector<std::string>;

// Rules of each shape the drivers use (each driver keeps its own in its folder).
const PortChoiceRule kGivenOrScanUnopened = {"48,E,7,1", true, 4, false, true, false, "Pas de r\xE9ponse"};
const PortChoiceRule kGivenProbedOrScan = {"19,N,8,1", true, 4, true, true, true, "Pas de communication"};
const PortChoiceRule kFirstPortOnly = {"48,E,7,1", false, 1, false, false, false, nullptr};
const PortChoiceRule kScanShowingThePort = {"9600,N,8,1", false, 4, false, true, true, nullptr};
const PortChoiceRule kScanWithItsText = {"48,N,8,1", false, 4, false, true, true, "Erreur de communication"};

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
      {&kGivenOrScanUnopened, "", scan48E, false, true},
      {&kGivenOrScanUnopened, "COM3", {"COM3:48,E,7,1"}, true, false},
      {&kGivenOrScanUnopened, "com3:96,N,8,1", {"COM3:96,N,8,1"}, true, false},
      {&kGivenOrScanUnopened, "COM3:", {"COM3:48,E,7,1"}, true, false},
      {&kGivenOrScanUnopened, "COM3:baud=9600 parity=N data=8 stop=1", {"COM3:baud=9600 parity=N data=8 stop=1"}, true, false},
      {&kGivenOrScanUnopened, "96,N,8,1", {"COM1:96,N,8,1", "COM2:96,N,8,1", "COM3:96,N,8,1", "COM4:96,N,8,1"}, false, true},
      {&kGivenProbedOrScan, "COM12", {"COM12:19,N,8,1"}, true, true},
      {&kGivenProbedOrScan, "", {"COM1:19,N,8,1", "COM2:19,N,8,1", "COM3:19,N,8,1", "COM4:19,N,8,1"}, false, true},
      {&kFirstPortOnly, "", {"COM1:48,E,7,1"}, false, false},
      {&kFirstPortOnly, "96,N,8,1", {"COM1:96,N,8,1"}, false, false},
      {&kScanShowingThePort, "", {"COM1:9600,N,8,1", "COM2:9600,N,8,1", "COM3:9600,N,8,1", "COM4:9600,N,8,1"}, false, true},
      {&kScanWithItsText, "96,N,8,1", {"COM1:96,N,8,1", "COM2:96,N,8,1", "COM3:96,N,8,1", "COM4:96,N,8,1"}, false, true},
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
  PortCandidates c = CandidatePorts("", kScanWithItsText);
  PortChoice ok = ChoosePort(c, kScanWithItsText, probe);
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.portText, "COM3:48,N,8,1");
  EXPECT_EQ(tried, (Texts{"COM1:48,N,8,1", "COM2:48,N,8,1", "COM3:48,N,8,1"}));

  line["COM3:48,N,8,1"] = line["COM4:48,N,8,1"] = Probe::NoAnswer;
  PortChoice silent = ChoosePort(c, kScanWithItsText, probe);
  EXPECT_FALSE(silent.ok);
  EXPECT_STREQ(silent.failureText, "Erreur de communication");

  for (auto& [text, r] : line) r = Probe::NotOpened;
  PortChoice none = ChoosePort(c, kScanWithItsText, probe);
  EXPECT_STREQ(none.failureText, "Aucun port s\xE9rie disponible");
  EXPECT_STREQ(ChoosePort(c, kScanShowingThePort, probe).failureText, kNoPortText);
}

TEST(ChoosePort, UnprobedCandidateIsTakenWithoutOpening) {
  int probes = 0;
  auto probe = [&](const std::string&) { return ++probes, Probe::NotOpened; };
  PortChoice c = ChoosePort(CandidatePorts("COM3", kGivenOrScanUnopened), kGivenOrScanUnopened, probe);
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.portText, "COM3:48,E,7,1");
  EXPECT_EQ(probes, 0);
}

}  // namespace
}  // namespace drv
