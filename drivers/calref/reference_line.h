// The serial line of a calibration reference as its dialogue uses it: the port operations of the
// serial drivers. The real line is a COM port; tests give a scripted one and count polls.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "drivercore/serial_access.h"

namespace calref {

class ReferenceLine {
 public:
  virtual ~ReferenceLine() = default;
  virtual bool OpenPort(const std::string& settings) = 0;
  virtual void ClosePort() = 0;
  virtual void ResetPort() = 0;
  // Sends the text and the line terminator.
  virtual bool WriteLine(std::string_view text) = 0;
  // One read without repeat: true when a whole line came (*line then holds it).
  virtual bool ReadLine(std::string* line) = 0;
  // The bytes read at once (never waits); 0 when none came.
  virtual uint32_t ReadRaw(char* buffer, uint32_t size) = 0;
};

class ComLine : public ReferenceLine {
 public:
  explicit ComLine(char terminator) { port_.SetLineTerminator(terminator); }
  bool OpenPort(const std::string& settings) override { return port_.OpenPort(settings); }
  void ClosePort() override { port_.ClosePort(); }
  void ResetPort() override { port_.ResetPort(); }
  bool WriteLine(std::string_view text) override { return port_.WriteLine(text); }
  bool ReadLine(std::string* line) override { return port_.ReadLine(line, false); }
  uint32_t ReadRaw(char* buffer, uint32_t size) override { return port_.ReadRaw(buffer, size); }

 private:
  drv::SerialAccess port_;
};

}  // namespace calref
