#include "drivers/hygrocal/hygrocal_driver.h"

#include "chanmgr/chanmgr.h"

namespace hygrocal {
const drv::PortChoiceRule kReferencePorts = {"48,E,7,1", false, 1, false, false, false, nullptr};

HygrocalVars::HygrocalVars() : CalibrationVars(kFailureText, "Etalon Vaisala: nouvel essai (Marche_Arret)") {}

void HygrocalVars::TellCalibration(const char* text) { calref::WriteAndClose("Defaut", text); }

Hygrocal::Hygrocal() : ReferenceDriver(2, '\r'), dialogue_(line_, vars_) {}

drv::ChannelDef Hygrocal::GetChannelDef(int channel) {
  drv::ChannelDef def;
  def.name = channel == 0 ? "Temper_V" : "Humid_V";
  def.type = kTypeNumeric;
  return def;
}

bool Hygrocal::OpenDevice(std::string* parameter) {
  dialogue_.UsePort(drv::CandidatePorts(*parameter, kReferencePorts).texts.front());
  vars_.OpenRunSwitch();
  return true;
}

const char* Hygrocal::ParameterForms() const {
  return "  96,N,8,1        COM1 with these settings\n"
         "  (nothing)       COM1 at 4800 baud, even parity, 7 data bits, 1 stop bit\n"
         "Channels: Temper_V, Humid_V. A reference that stops answering is reported in Defaut;\n"
         "the driver tries again when Marche_Arret goes from 0 to another value.\n";
}

}  // namespace hygrocal
