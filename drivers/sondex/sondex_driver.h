// Sondex: one temperature probe that streams its reading on a COM port, published as "Sondex_T"
// once per cycle. The driver only listens.
//
// Parameter: "COM3" (that port at 19200 baud, no parity, 8 data bits, 1 stop bit),
// "COM3:96,N,8,1" (that port with these settings), "96,N,8,1" (a scan of COM1 to COM4 with these
// settings) or nothing (a scan at 19,N,8,1). The probe is the first port tried on which a reading
// arrives within 1.4 s; the module variable then shows its port text ("COM3:19,N,8,1").
#pragma once
#include <mutex>

#include "drivercore/driver.h"
#include "drivers/sondex/com_line.h"
#include "drivers/sondex/probe.h"

namespace sondex {

class Sondex : public drv::Driver {
 public:
  Sondex();

  drv::ChannelDef GetChannelDef(int channel) override;
  bool OpenDevice(std::string* parameter) override;
  void CloseDevice() override;
  void PollDevice() override;
  int32_t ReadChannel(int channel, char* value) override;
  void ShowDriverWindow() override;
  const char* ParameterForms() const override;

 private:
  ComLine line_;
  ProbeReader probe_;
  // Held by each poll, so that a quit closes the port between two polls.
  std::mutex portLock_;
};

}  // namespace sondex
