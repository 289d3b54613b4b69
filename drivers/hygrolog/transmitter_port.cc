#include "drivers/hygrolog/transmitter_port.h"

#include "drivercore/port_open.h"

namespace hygrolog {

using drv::OpenComPort;
using drv::PortOptions;

const drv::PortChoiceRule kTransmitterPorts = {"48,E,7,1", true, 4, false, true, false, "Pas de r\xE9ponse"};

bool TransmitterPort::OpenPort(std::string_view settings, const std::function<void(bool)>& onOpened) {
  PortOptions o;
  o.abortOnError = false;
  o.onOpened = onOpened;
  port_.Close();  // the port held now would keep its device locked against the new open
  port_ = OpenComPort(settings, o);
  return port_.Valid();
}

void TransmitterPort::Write(std::string_view text) {
  uint32_t done = 0;
  port_.WriteFile(text.data(), static_cast<uint32_t>(text.size()), &done);
}

uint32_t TransmitterPort::Read(char* buffer, uint32_t size) {
  uint32_t got = 0;
  return port_.ReadFile(buffer, size, &got) ? got : 0;
}

void TransmitterPort::PurgeAndClear() {
  port_.PurgeComm(plat::PURGE_TXABORT | plat::PURGE_RXABORT | plat::PURGE_TXCLEAR | plat::PURGE_RXCLEAR);
  port_.ClearCommError(nullptr, nullptr);
}

}  // namespace hygrolog
