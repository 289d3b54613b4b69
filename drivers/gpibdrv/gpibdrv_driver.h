// Gpibdrv: the PC as a device on a GPIB bus, addressed by an outside controller (it never takes
// system control). What the controller writes is published in "RxGpibdrv"; what is written into
// "TxGpibdrv" is the reply to the controller's next read. The board "GPIB0" comes from the GPIB
// layer (QR_GPIB: linux-gpib, or the bus simulator); its address, time-out and end-of-message
// detection live in QR_GPIBDRV.inf and in the configuration dialog (message 1028).
//
// A thread of the lowest priority polls the board every 10 ms. Going online again after each
// transfer gives a board its own settings back (linux-gpib, as the NI-488 libraries do), so the
// driver applies its settings anew there: an address chosen here stays the board's address.
#pragma once
#include <mutex>

#include "drivercore/driver.h"
#include "drivers/gpibdrv/gpib_config.h"
#include "drivers/gpibdrv/gpib_exchange.h"
#include "hw/gpib/gpib.h"

namespace gpibdrv {

class Gpibdrv : public drv::Driver {
 public:
  explicit Gpibdrv(gpib::Library& lib = gpib::SystemLibrary());

  drv::ChannelDef GetChannelDef(int channel) override;
  bool OpenDevice(std::string* parameter) override;
  void CloseDevice() override;
  void OnChannelMessage(int channel, const uint32_t* value, int variable) override;
  void ShowDriverWindow() override;
  const char* ParameterForms() const override;

 private:
  void BoardThread();
  void Publish(const std::string& text);
  // The dialog's OK: the settings go to the board and to the file.
  void Accept(const GpibConfig& cfg);

  gpib::Library& lib_;
  int board_ = -1;
  std::mutex boardLock_;  // the board calls of the thread and of the dialog, and cfg_
  GpibConfig cfg_;
  TransmitSlot slot_;
};

}  // namespace gpibdrv
