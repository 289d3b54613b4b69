// Emul232: the PC answers on a serial port like an older chamber controller, so that a remote
// computer written for that controller reads and drives the chamber. The remote side sends one
// line at a time ('?' a query, '!' a command, ended by CR); each is answered with one framed answer
// built from the variables of the other programs (emulator.h). No channel of its own.
//
// Parameter: the port settings ("96,N,8,1" when empty, at most 94 characters); the first of
// COM1 to COM4 that opens is used, and the start mark 0x11 0x0D is written on it.
#pragma once
#include <atomic>

#include "drivercore/driver.h"
#include "drivers/emul232/chanmgr_store.h"
#include "drivers/emul232/emul_port.h"
#include "drivers/emul232/emulator.h"
#include "drivers/emul232/request_loop.h"

namespace emul232 {

class Emul232 : public drv::Driver {
 public:
  Emul232();

  drv::ChannelDef GetChannelDef(int channel) override;
  bool OpenDevice(std::string* parameter) override;
  void CloseDevice() override;
  void EndOfCycle() override;
  const char* ParameterForms() const override;

 private:
  ChanmgrStore store_;
  EmulPort port_;
  Emulator emulator_;
  RequestLoop loop_;
  std::atomic<bool> stop_{false};
};

}  // namespace emul232
