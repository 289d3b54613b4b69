// The humidity transmitter's own, reduced port access: named, opened and configured as every
// driver port, but without abort-on-error (a line error never blocks it), with the COM-open
// report right after the device open, and plain writes and reads without any reset.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "drivercore/port_choice.h"
#include "platform/serial_port.h"

namespace hygrolog {

// The port rule: a given port taken unopened with 4800,E,7,1 unless settings follow its colon, else
// a scan of COM1 to COM4; "Pas de réponse" when ports opened but none answered.
extern const drv::PortChoiceRule kTransmitterPorts;

class TransmitterPort {
 public:
  // onOpened (may be empty) hears whether the device opened, before it is configured.
  bool OpenPort(std::string_view settings, const std::function<void(bool opened)>& onOpened);
  void ClosePort() { port_.Close(); }
  bool IsOpen() const { return port_.Valid(); }
  // Sends the text unchanged (the commands carry their own CR).
  void Write(std::string_view text);
  // The bytes read, 0 when nothing came or on failure.
  uint32_t Read(char* buffer, uint32_t size);
  // Discards both directions and clears the line error.
  void PurgeAndClear();

 private:
  plat::SerialPort port_;
};

}  // namespace hygrolog
