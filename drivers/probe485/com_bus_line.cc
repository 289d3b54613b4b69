#include "drivers/probe485/com_bus_line.h"

#include "drivercore/port_open.h"

namespace probe485 {
namespace {

constexpr uint32_t kQueueBytes = 2048;

uint32_t Ms(int v) { return static_cast<uint32_t>(v); }  // as the port's DWORD fields take it

}  // namespace

void AdjustBusDcb(plat::Dcb* dcb) {
  dcb->abortOnError = false;
  dcb->rtsControl = plat::RtsControl::Toggle;
  dcb->dtrControl = plat::DtrControl::Disable;
}

plat::CommTimeouts BusTimeouts(const BusSettings& settings) {
  plat::CommTimeouts t;
  t.readIntervalTimeout = Ms(settings.readIntervalTimeout);
  t.readTotalTimeoutConstant = Ms(settings.readTotalTimeoutConstant);
  return t;
}

bool ComBusLine::Open() {
  port_.Close();
  drv::PortOptions o;
  o.namespaceForAll = true;
  o.abortOnError = false;
  o.adjust = AdjustBusDcb;
  o.timeouts = timeouts_;
  o.stateMustApply = false;  // the bus is polled on whatever state the port took
  o.onOpened = onOpened_;
  port_ = drv::OpenComPort(mode_, o);
  if (!port_.Valid()) return false;
  port_.SetCommMask(plat::EV_TXEMPTY);
  port_.SetupComm(kQueueBytes, kQueueBytes);
  return true;
}

bool ComBusLine::ClearError() {
  uint32_t errors = 0;
  return port_.ClearCommError(&errors, nullptr) && errors == 0;
}

bool ComBusLine::Write(std::string_view request) {
  uint32_t done = 0;
  return port_.WriteFile(request.data(), static_cast<uint32_t>(request.size()), &done);
}

void ComBusLine::WaitSent() {
  // The mask holds only EV_TXEMPTY: the first event is the one waited for; a failing wait
  // (port gone) ends it too.
  uint32_t events = 0;
  while (port_.WaitCommEvent(&events) && !(events & plat::EV_TXEMPTY)) {
  }
}

std::string ComBusLine::Read(size_t maxBytes) {
  std::string bytes(maxBytes, '\0');
  uint32_t got = 0;
  if (!port_.ReadFile(bytes.data(), static_cast<uint32_t>(maxBytes), &got)) got = 0;
  bytes.resize(got);
  return bytes;
}

}  // namespace probe485
