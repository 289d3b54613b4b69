// Feeds arbitrary bytes as a driver's command-line argument through everything that reads it:
// the argument split, the port choice of every serial rule, the port plan and the device-control
// parser, checking the limits each promises.
#include <cstddef>
#include <cstdint>
#include <string>

#include "drivercore/command_line.h"
#include "drivercore/port_choice.h"
#include "drivercore/port_open.h"
#include "platform/comm_dcb.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckDefinition(const std::string& text) {
  plat::Dcb before;
  before.baudRate = 1234;
  plat::Dcb d = before;
  if (plat::BuildCommDCB(text, &d)) {
    Check(d.baudRate > 0 && d.byteSize >= 5 && d.byteSize <= 8);
  } else {
    Check(d == before);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string arg(reinterpret_cast<const char*>(data), size);
  const char* argv[] = {"fuzz", arg.c_str()};
  drv::DriverArguments a = drv::ParseDriverArguments(2, argv);
  Check(a.parameter.size() <= drv::kMaxParameter);
  size_t listed = 0;
  for (const auto& n : a.onlyList) Check(!n.empty()), listed += n.size();
  Check(listed <= drv::kMaxOnlyList);
  CheckDefinition(a.parameter);
  // A rule of each shape: the given port taken or probed, the first port only, a scan.
  static const drv::PortChoiceRule kRules[] = {{"48,E,7,1", true, 4, false, true, false, "x"},
                                               {"48,E,7,1", false, 1, false, false, false, nullptr},
                                               {"19,N,8,1", true, 4, true, true, true, "x"}};
  for (const drv::PortChoiceRule* rule : {&kRules[0], &kRules[1], &kRules[2]}) {
    drv::PortCandidates c = drv::CandidatePorts(a.parameter, *rule);
    Check(!c.texts.empty());
    for (const auto& text : c.texts) {
      Check(text.rfind("COM", 0) == 0);
      drv::PortPlan plan = drv::PlanPort(text);
      Check(plan.definition.size() <= text.size());
      CheckDefinition(plan.definition);
    }
  }
  return 0;
}
