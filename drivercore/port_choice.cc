#include "drivercore/port_choice.h"

#include <cctype>

#include "drivercore/port_open.h"
#include "platform/text.h"

namespace drv {


namespace {

bool IsBarePort(std::string_view p) {
  return p.size() > 3 && plat::StartsWithNoCase(p, "COM") && p[3] >= '0' && p[3] <= '9' &&
         p.find(',') == std::string_view::npos;
}

std::string PortText(int n, std::string_view settings) { return "COM" + std::to_string(n) + ":" + std::string(settings); }

}  // namespace

PortCandidates CandidatePorts(std::string_view parameter, const PortChoiceRule& rule) {
  PortCandidates c;
  std::string_view settings = parameter.empty() ? std::string_view(rule.defaultSettings) : parameter;
  size_t colon = parameter.find(':');
  if (rule.acceptsPort && (colon != std::string_view::npos || IsBarePort(parameter))) {
    std::string_view given = colon == std::string_view::npos ? std::string_view() : parameter.substr(colon + 1);
    c.texts.push_back(PortText(PlanPort(parameter).number, given.empty() ? rule.defaultSettings : given));
    c.givenPort = true;
    c.probe = rule.probeGivenPort;
    return c;
  }
  for (int n = 1; n <= rule.lastScanPort; ++n) c.texts.push_back(PortText(n, settings));
  c.probe = rule.probeScannedPorts;
  return c;
}

PortChoice ChoosePort(const PortCandidates& candidates, const PortChoiceRule& rule,
                      const std::function<Probe(const std::string&)>& probe) {
  PortChoice choice;
  if (!candidates.probe && !candidates.texts.empty()) {
    choice.ok = true;
    choice.portText = candidates.texts.front();
    return choice;
  }
  bool anyOpened = false;
  for (const auto& text : candidates.texts) {
    Probe r = probe(text);
    if (r == Probe::Accepted) {
      choice.ok = true;
      choice.portText = text;
      return choice;
    }
    anyOpened = anyOpened || r == Probe::NoAnswer;
  }
  choice.failureText = anyOpened && rule.noAnswerText ? rule.noAnswerText : kNoPortText;
  return choice;
}

}  // namespace drv
