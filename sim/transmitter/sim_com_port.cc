#include "sim/transmitter/sim_com_port.h"

#include <utility>

#include "platform/clock.h"
#include "platform/comm_dcb.h"

namespace sim {

SimComPort::SimComPort(int n, const std::string& settings) {
  plat::SerialPort port = plat::SerialPort::Open("\\\\.\\COM" + std::to_string(n));
  plat::Dcb dcb;
  plat::CommTimeouts atOnce;
  atOnce.readIntervalTimeout = plat::MAXDWORD;
  if (port.Valid() && port.GetCommState(&dcb) && plat::BuildCommDCB(settings, &dcb) &&
      port.SetCommState(dcb) && port.SetCommTimeouts(atOnce))
    port_ = std::move(port);
}

std::string SimComPort::Read(uint32_t waitMs) {
  char bytes[512];
  uint32_t got = 0;
  if (!port_.ReadFile(bytes, sizeof bytes, &got) || got == 0) {
    plat::Sleep(waitMs);
    return {};
  }
  return std::string(bytes, got);
}

bool SimComPort::Write(std::string_view bytes) {
  uint32_t done = 0;
  return port_.WriteFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &done);
}

}  // namespace sim
