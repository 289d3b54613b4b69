// The probe's line on a real COM port: the drivers' port operations, no line terminator.
#pragma once
#include "drivercore/serial_access.h"
#include "drivers/sondex/probe.h"

namespace sondex {

class ComLine : public ProbeLine {
 public:
  bool OpenPort(const std::string& portText) override { return port_.OpenPort(portText); }
  void ClosePort() override { port_.ClosePort(); }
  void ResetPort() override { port_.ResetPort(); }
  uint32_t ReadRaw(char* buffer, uint32_t size) override { return port_.ReadRaw(buffer, size); }

 private:
  drv::SerialAccess port_;
};

}  // namespace sondex
