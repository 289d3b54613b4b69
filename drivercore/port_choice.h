// Choosing a serial driver's port at start-up from its parameter text: a port the parameter
// gives, or the first of COM1 to COM4 (COM1 only for some) that works. Each driver defines its
// rule (a PortChoiceRule) in its own folder.
//
// Parameter forms, for the drivers that accept a port:
//   "COM3"            that port with the driver's default settings
//   "COM3:96,N,8,1"   that port with these settings (any text with a colon names a port; a long
//                     form "COM3:baud=9600 parity=N data=8 stop=1" too)
//   "96,N,8,1"        a scan with these settings (a text without colon that is not "COMn")
//   ""                a scan with the default settings
// The other drivers take settings alone: "COMx:" and the parameter (or the default settings when
// it is empty), for each port tried.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace drv {

// cp1252, as every text given to the variable manager.
inline constexpr const char* kNoPortText = "Aucun port s\xE9rie disponible";

struct PortChoiceRule {
  const char* defaultSettings;
  bool acceptsPort;         // the parameter may name the port
  int lastScanPort;         // ports tried otherwise: COM1 to COM<lastScanPort>
  bool probeGivenPort;      // a given port must pass the probe too (else taken unopened)
  bool probeScannedPorts;   // false: the first port is taken unopened (opened by the cycle)
  bool showsPortText;       // the port text in use becomes the ParameterString
  const char* noAnswerText; // ports opened but none was accepted
};


struct PortCandidates {
  std::vector<std::string> texts;  // "COM%i:%s", in the order tried
  bool givenPort = false;
  bool probe = true;
};

PortCandidates CandidatePorts(std::string_view parameter, const PortChoiceRule& rule);

enum class Probe { NotOpened, NoAnswer, Accepted };

struct PortChoice {
  bool ok = false;
  std::string portText;        // the accepted port text
  const char* failureText = nullptr;  // for SetErrMess when !ok
};

// Tries the candidates in order with probe (which opens the port and talks to the instrument;
// a port it does not accept it closes again) and stops at the first accepted one.
PortChoice ChoosePort(const PortCandidates& candidates, const PortChoiceRule& rule,
                      const std::function<Probe(const std::string& portText)>& probe);

}  // namespace drv
