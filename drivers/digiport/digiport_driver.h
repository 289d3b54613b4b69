// Digiport: a digital I/O card with 16 inputs and 16 outputs addressed by four I/O ports. Every
// cycle the inputs are read and published as "Dig32_E1" to "Dig32_E16" (0 or 1); each change
// of "Dig32_S1" to "Dig32_S16", written by another program, switches its output at once (0
// off, any other value on). All outputs are off at start and at the end.
//
// Parameter: the card's base address in hexadecimal, 200 to 3F8 (required).
#pragma once
#include <mutex>

#include "drivercore/driver.h"
#include "drivers/digiport/io_image.h"

namespace digiport {

class Digiport : public drv::Driver {
 public:
  Digiport();

  drv::ChannelDef GetChannelDef(int channel) override;
  bool OpenDevice(std::string* parameter) override;
  void CloseDevice() override;
  void PollDevice() override;
  int32_t ReadChannel(int channel, char* value) override;
  void OnChannelMessage(int channel, const uint32_t* value, int variable) override;
  void ShowDriverWindow() override;
  const char* ParameterForms() const override;

 private:
  void Out(uint32_t offset, uint8_t value);

  int handle_ = -1;
  // Held around every single port access: the cycle reads while the message thread writes.
  std::mutex portLock_;
  OutputImage outputs_;  // the message thread's only
  uint8_t inputs_[2] = {0, 0};  // the main thread's only
};

}  // namespace digiport
