#include "drivers/calref/calibration_vars.h"

#include "chanmgr/chanmgr.h"

namespace calref {

void CalibrationVars::OpenRunSwitch() { runSwitch_ = OpenV("Marche_Arret"); }

void CalibrationVars::ScriptCompiled() {
  int id = OpenV("Compile_Script");
  if (id < 0) return;
  float one = 1.0f;
  DirectSetV(id, &one, true);
  CloseV(id, true);
}

bool CalibrationVars::Running() {
  // A calibration program started after the driver makes it later.
  if (runSwitch_ < 0) OpenRunSwitch();
  float value = 0;
  return runSwitch_ >= 0 && GetV(runSwitch_, &value, 0) != 0 && value != 0;
}

void CalibrationVars::ReportFailure() {
  // Warning level, so that a silent reference is found in the journal even when the calibration
  // program is not there to show it.
  AddJournal(1, failureText_, false);
  TellCalibration(failureText_);
}

void CalibrationVars::ReportRestart() { AddJournal(0, restartText_, false); }

void WriteAndClose(const char* name, const char* text) {
  int id = OpenV(name);
  if (id < 0) return;
  // A numeric variable of that name would take the text's first bytes as a float.
  if (GetTypeV(id) == kTypeText) SetV(id, text, true, 0, 0);
  CloseV(id, true);
}

}  // namespace calref
