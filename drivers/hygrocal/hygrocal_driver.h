// Hygrocal: the reference humidity transmitter of a calibration bench on COM1, published as
// "Temper_V" and "Humid_V" once per cycle.
//
// Parameter: the line settings of COM1 ("96,N,8,1"); nothing means 4800 baud, even parity,
// 7 data bits, 1 stop bit. The parameter string is shown as given. The port is opened by the
// first poll. A reference that stops answering is told to the calibration program in "Defaut"
// ("Etalon Vaisala: impossible de communiquer") and the journal; its values stay valid.
#pragma once
#include "drivercore/port_choice.h"
#include "drivers/calref/calibration_vars.h"
#include "drivers/calref/reference_driver.h"
#include "drivers/hygrocal/hygrocal_dialogue.h"

namespace hygrocal {

// COM1 only, with the parameter as its settings, taken unopened.
extern const drv::PortChoiceRule kReferencePorts;

inline constexpr const char* kFailureText = "Etalon Vaisala: impossible de communiquer";

class HygrocalVars : public calref::CalibrationVars {
 public:
  HygrocalVars();

 protected:
  void TellCalibration(const char* text) override;
};

class Hygrocal : public calref::ReferenceDriver {
 public:
  Hygrocal();

  drv::ChannelDef GetChannelDef(int channel) override;
  bool OpenDevice(std::string* parameter) override;
  const char* ParameterForms() const override;

 protected:
  calref::ReferenceDialogue& Dialogue() override { return dialogue_; }

 private:
  HygrocalVars vars_;
  HygrocalDialogue dialogue_;
};

}  // namespace hygrocal
