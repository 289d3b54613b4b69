// Anaout2 and Anaout8: a two-channel, 12-bit analog output card addressed by four I/O ports.
// Each change of "Ana2.S1"/"Ana2.S2" (Anaout8: "Ana8.S1"/"Ana8.S2"), written by another program,
// is scaled from the channel's range onto 0 to 4095 and written to the card at once; the
// channel's parameter text "min=..,max=.." sets the range. Both outputs are 0 at start and at
// the end.
//
// Parameter: the card's base address in hexadecimal (Anaout2: 200 to 3F0, 2C0 when empty;
// Anaout8: 200 to 3F8, required).
#pragma once
#include <mutex>

#include "drivercore/driver.h"
#include "drivers/anaout/board_address.h"
#include "drivers/anaout/dac.h"
#include "drivers/anaout/output_range.h"

namespace anaout {

// What tells the two programs apart.
struct CardModel {
  const char* channelPrefix;  // "Ana2": channels Ana2.S1, Ana2.S2
  const BoardRules* rules;
  DacKind dac;
  OutputRange initialRange;
  const char* parameterForms;
};

extern const CardModel kAnaout2;
extern const CardModel kAnaout8;

class Anaout : public drv::Driver {
 public:
  explicit Anaout(const CardModel& model);

  drv::ChannelDef GetChannelDef(int channel) override;
  bool OpenDevice(std::string* parameter) override;
  void CloseDevice() override;
  int32_t ReadChannel(int channel, char* value) override;
  bool ApplyChannelParams(int channel, const char* params) override;
  void OnChannelMessage(int channel, const uint32_t* value, int variable) override;
  void ShowDriverWindow() override;
  const char* ParameterForms() const override;

 private:
  void WriteOutput(int channel, float value);
  void WriteCode(int channel, int code);

  const CardModel& model_;
  int handle_ = -1;
  // The main thread sets a range while the message thread scales with it: both floats of a
  // range change and are read together.
  std::mutex rangeLock_;
  OutputRange ranges_[2];
};

}  // namespace anaout
