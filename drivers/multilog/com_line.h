// The logger's line on a real COM port: the drivers' port operations with CR ending each line.
#pragma once
#include "drivercore/serial_access.h"
#include "drivers/multilog/logger.h"

namespace multilog {

class ComLine : public LoggerLine {
 public:
  ComLine() { port_.SetLineTerminator('\r'); }

  bool OpenPort(const std::string& portText) override { return port_.OpenPort(portText); }
  void ClosePort() override { port_.ClosePort(); }
  bool IsOpen() const override { return port_.IsOpen(); }
  bool WriteLine(std::string_view text) override { return port_.WriteLine(text); }
  bool ReadLine(std::string* line, bool repeat) override { return port_.ReadLine(line, repeat); }
  bool PortFailed() const override { return port_.PortFailed(); }

 private:
  drv::SerialAccess port_;
};

}  // namespace multilog
