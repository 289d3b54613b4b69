#include "drivercore/port_open.h"

#include <cctype>

#include "chanmgr/chanmgr.h"

namespace drv {
namespace {

// atoi of the text from its fourth character: leading blanks and a sign, then digits.
int NumberFrom(std::string_view s, size_t pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  bool negative = pos < s.size() && s[pos] == '-';
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) ++pos;
  long n = 0;
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && n < 100000)
    n = n * 10 + (s[pos++] - '0');
  return static_cast<int>(negative ? -n : n);
}

}  // namespace

PortPlan PlanPort(std::string_view settings, bool namespaceForAll) {
  PortPlan p;
  p.number = settings.size() > 3 ? NumberFrom(settings, 3) : 0;
  bool classic = p.number <= 9 && !namespaceForAll;
  p.device = (classic ? "COM" : "\\\\.\\COM") + std::to_string(p.number);
  size_t colon = settings.find(':');
  p.definition =
      std::string(p.number <= 9 || colon == std::string_view::npos ? settings : settings.substr(colon + 1));
  return p;
}

plat::CommTimeouts ReturnAtOnce() {
  plat::CommTimeouts t;
  t.readIntervalTimeout = plat::MAXDWORD;
  return t;
}

plat::SerialPort OpenComPort(std::string_view settings, const PortOptions& options) {
  PortPlan plan = PlanPort(settings, options.namespaceForAll);
  plat::SerialPort port = plat::SerialPort::Open(plan.device);
  if (options.onOpened) options.onOpened(port.Valid());
  if (!port.Valid()) return port;
  plat::Dcb dcb;
  bool built = port.GetCommState(&dcb) && plat::BuildCommDCB(plan.definition, &dcb);
  dcb.abortOnError = options.abortOnError;
  if (options.adjust) options.adjust(&dcb);
  if (!built && options.stateMustApply) return plat::SerialPort();
  if (!port.SetCommState(dcb)) {
    // The driver reports its own failure; this line says which setting the line refused.
    std::string why = plan.device + ": " + port.StateError();
    AddJournal(1, why.c_str(), true);
    if (options.stateMustApply) return plat::SerialPort();
  }
  port.SetCommTimeouts(options.timeouts);
  return port;
}

}  // namespace drv
