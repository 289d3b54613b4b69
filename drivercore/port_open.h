// Naming, opening and configuring a driver's COM port from its port settings text: "COM", the
// port number, a colon and a device-control definition ("COM2:9600,N,8,1", "COM12:96,N,8,1",
// "COM1: baud=9600 parity=N data=8 stop=1"). Shared by every serial driver's port code.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace drv {

// Where a settings text leads: the device name to open and the definition to configure it with.
struct PortPlan {
  int number = 0;          // the decimal number from the fourth character on
  std::string device;      // "COM%i" for 1 to 9, "\\.\COM%i" from 10 on (or always, see below)
  std::string definition;  // the whole text for 1 to 9; from 10 on the text after the first colon
};

// namespaceForAll: the device namespace name for every port number (the RS-485 bus driver).
PortPlan PlanPort(std::string_view settings, bool namespaceForAll = false);

// A read returns at once with whatever has been received; writes have no time-out.
plat::CommTimeouts ReturnAtOnce();

struct PortOptions {
  bool namespaceForAll = false;
  bool abortOnError = true;
  // Last word on the device-control block before it is applied (RTS toggle, DTR off ...).
  std::function<void(plat::Dcb*)> adjust;
  plat::CommTimeouts timeouts = ReturnAtOnce();
  // false: a block that cannot be built or applied leaves the port open as it is.
  bool stateMustApply = true;
  // Told right after the device open whether it opened, before any configuration.
  std::function<void(bool opened)> onOpened;
};

// Opens and configures the port; invalid when it does not open or (stateMustApply) cannot be
// configured, in which case it is closed again.
plat::SerialPort OpenComPort(std::string_view settings, const PortOptions& options);

}  // namespace drv
