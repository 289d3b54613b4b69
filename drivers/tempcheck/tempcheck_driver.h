// Tempcheck: the multi-sensor reference of a calibration bench (fifteen temperatures, their
// mean, a mean humidity, two homogeneity figures and a dew point), published as twenty channels
// once per cycle.
//
// Parameter: the line settings ("96,N,8,1"); nothing means 9600,N,8,1. The first of COM1 to COM4
// that opens is used and the parameter string becomes its port text ("COM2:9600,N,8,1"); start-up
// fails with "Aucun port série disponible" when none opens. Existing variables of the channel
// names are taken over. A reference that stops answering is told to the calibration program
// ("Calibration" back to 0, "Commentaires") and the journal; its values stay valid.
#pragma once
#include "drivercore/port_choice.h"
#include "drivers/calref/calibration_vars.h"
#include "drivers/calref/reference_driver.h"
#include "drivers/tempcheck/tempcheck_dialogue.h"

namespace tempcheck {

// COM1 to COM4 with the parameter as settings, the first that opens; it shows in the parameter.
extern const drv::PortChoiceRule kReferencePorts;

inline constexpr const char* kFailureText = "Etalon Tempcheck : Impossible de communiquer";

class TempcheckVars : public calref::CalibrationVars {
 public:
  TempcheckVars();

 protected:
  void TellCalibration(const char* text) override;
};

class Tempcheck : public calref::ReferenceDriver {
 public:
  Tempcheck();

  drv::ChannelDef GetChannelDef(int channel) override;
  bool OpenDevice(std::string* parameter) override;
  const char* ParameterForms() const override;

 protected:
  calref::ReferenceDialogue& Dialogue() override { return dialogue_; }

 private:
  TempcheckVars vars_;
  TempcheckDialogue dialogue_;
};

}  // namespace tempcheck
