#include "drivers/tempcheck/tempcheck_driver.h"

#include "chanmgr/chanmgr.h"

namespace tempcheck {
const drv::PortChoiceRule kReferencePorts = {"9600,N,8,1", false, 4, false, true, true, nullptr};

TempcheckVars::TempcheckVars()
    : CalibrationVars(kFailureText, "Etalon Tempcheck : nouvel essai (Marche_Arret)") {}

void TempcheckVars::TellCalibration(const char* text) {
  int calibration = OpenV("Calibration");
  if (calibration < 0) return;
  float value = 0;
  if (GetV(calibration, &value, 0) != 0 && value != 0) {
    float stopped = 0.0f;
    SetV(calibration, &stopped, true, 0, 0);
    calref::WriteAndClose("Commentaires", text);
  }
  CloseV(calibration, true);
}

Tempcheck::Tempcheck() : ReferenceDriver(kChannels, '\n'), dialogue_(line_, vars_) {}

drv::ChannelDef Tempcheck::GetChannelDef(int channel) {
  drv::ChannelDef def;
  def.name = kChannelKeys.at(channel).name;
  def.type = kTypeNumeric;
  return def;
}

bool Tempcheck::OpenDevice(std::string* parameter) {
  Settings().openExistingVariables = true;
  vars_.OpenRunSwitch();
  drv::PortCandidates candidates = drv::CandidatePorts(*parameter, kReferencePorts);
  drv::PortChoice choice = drv::ChoosePort(candidates, kReferencePorts, [this](const std::string& text) {
    return line_.OpenPort(text) ? drv::Probe::Accepted : drv::Probe::NotOpened;
  });
  if (!choice.ok) {
    SetErrMess(choice.failureText);
    return false;
  }
  *parameter = choice.portText;
  return true;
}

const char* Tempcheck::ParameterForms() const {
  return "  96,N,8,1        the first of COM1 to COM4 that opens, with these settings\n"
         "  (nothing)       the first of COM1 to COM4 that opens, at 9600,N,8,1\n"
         "Channels: Temper_V, Humid_V, HomogT, HomogH, TRosee, cT1 ... cT15. A reference that\n"
         "stops answering is reported in Calibration and Commentaires; the driver tries again\n"
         "when Marche_Arret goes from 0 to another value.\n";
}

}  // namespace tempcheck
