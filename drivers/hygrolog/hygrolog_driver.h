// Hygrolog: one humidity and temperature transmitter on a COM port, published as "Temper_V" and
// "Humid_V" once per cycle.
//
// Parameter: "COM3" (that port at 4800 baud, even parity, 7 data bits, 1 stop bit), "COM3:96,N,8,1"
// (that port with these settings), "96,N,8,1" (a scan of COM1 to COM4 with these settings) or
// nothing (a scan at 4800,E,7,1). A given port is opened by the first cycle and tried again
// as long as it fails, with "HYGROLOG_COMOPEN" (plus the session index) telling whether it
// opened; a scan takes the first port whose transmitter completes its set-up, or start-up fails.
#pragma once
#include <mutex>

#include "drivercore/driver.h"
#include "drivers/hygrolog/com_line.h"
#include "drivers/hygrolog/transmitter.h"

namespace hygrolog {

class Hygrolog : public drv::Driver {
 public:
  Hygrolog();

  drv::ChannelDef GetChannelDef(int channel) override;
  bool OpenDevice(std::string* parameter) override;
  void CloseDevice() override;
  void PollDevice() override;
  int32_t ReadChannel(int channel, char* value) override;
  void ShowDriverWindow() override;
  const char* ParameterForms() const override;

 private:
  bool UseGivenPort(const std::string& portText);

  ComLine line_;
  Transmitter transmitter_;
  // Held by each poll; a quit arriving meanwhile waits a little for the port, then leaves it to
  // the end of the process (a set-up poll can last 3.45 s).
  std::mutex deviceLock_;
};

}  // namespace hygrolog
