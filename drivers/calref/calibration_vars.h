// The calibration program's variables, opened by name and never created: "Compile_Script" set once
// at the first poll, "Marche_Arret" read while a failed reference waits (looked for again then
// when it was not there at start-up). Each driver tells its
// failure in its own variables; every failure and restart also goes to the journal.
#pragma once
#include "drivers/calref/reference_dialogue.h"

namespace calref {

class CalibrationVars : public Bench {
 public:
  // failureText: the report, cp1252; restartText: the journal's line when the reference restarts.
  CalibrationVars(const char* failureText, const char* restartText)
      : failureText_(failureText), restartText_(restartText) {}

  // Opens "Marche_Arret" (-1 when it is absent).
  void OpenRunSwitch();

  void ScriptCompiled() override;
  bool Running() override;
  void ReportFailure() override;
  void ReportRestart() override;

 protected:
  // Writes the failure text into the driver's own report variables.
  virtual void TellCalibration(const char* text) = 0;

 private:
  const char* failureText_;
  const char* restartText_;
  int runSwitch_ = -1;
};

// Writes text into the variable of that name when it exists and is a text, and gives it back.
void WriteAndClose(const char* name, const char* text);

}  // namespace calref
