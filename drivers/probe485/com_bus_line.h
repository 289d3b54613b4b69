// The probe bus on a COM port: always named in the device namespace (\\.\COMn), RTS raised only
// while bytes are sent (it turns an RS-485 converter to transmit), DTR off, no abort on line
// errors, a wait for the transmitter to empty after each request, and reads ended by the two
// read time-outs of the settings. Each opening attempt is told to onOpened (the COM-open
// variable).
#pragma once
#include <functional>
#include <string>

#include "drivers/probe485/bus_line.h"
#include "drivers/probe485/probe_config.h"
#include "platform/serial_port.h"

namespace probe485 {

// The port settings of an opening: RTS toggle, DTR off, no abort on error (applied to the block
// built from the Mode text).
void AdjustBusDcb(plat::Dcb* dcb);
// The read time-outs of the settings, every other field 0.
plat::CommTimeouts BusTimeouts(const BusSettings& settings);

class ComBusLine : public BusLine {
 public:
  ComBusLine(const BusSettings& settings, std::function<void(bool opened)> onOpened)
      : mode_(settings.mode), timeouts_(BusTimeouts(settings)), onOpened_(std::move(onOpened)) {}

  bool Open() override;
  bool IsOpen() const override { return port_.Valid(); }
  void Close() override { port_.Close(); }
  bool ClearError() override;
  void PurgeInput() override { port_.PurgeComm(plat::PURGE_RXCLEAR); }
  bool Write(std::string_view request) override;
  void WaitSent() override;
  std::string Read(size_t maxBytes) override;

 private:
  std::string mode_;
  plat::CommTimeouts timeouts_;
  std::function<void(bool)> onOpened_;
  plat::SerialPort port_;
};

}  // namespace probe485
