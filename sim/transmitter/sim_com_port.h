// A simulator's end on a real serial line: COM port n through the port map, set to the line
// settings given ("9600,N,8,1") and read without waiting for more than what has come.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace sim {

class SimComPort {
 public:
  SimComPort(int n, const std::string& settings);
  bool Ok() const { return port_.Valid(); }
  // The bytes that have come; none after a wait of waitMs when none had.
  std::string Read(uint32_t waitMs);
  bool Write(std::string_view bytes);

 private:
  plat::SerialPort port_;
};

}  // namespace sim
