// The probe bus as the polling loop uses it; the real one is a COM port (com_bus_line.h), tests
// give a scripted one.
#pragma once
#include <string>
#include <string_view>

namespace probe485 {

class BusLine {
 public:
  virtual ~BusLine() = default;
  // Closes the port when open, then opens and configures it again. false when it did not open.
  virtual bool Open() = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // ClearCommError: true when the call worked and reported no line error.
  virtual bool ClearError() = 0;
  // Discards what has been received and not read.
  virtual void PurgeInput() = 0;
  // Writes the request; false when the write failed.
  virtual bool Write(std::string_view request) = 0;
  // Returns once the last byte written has left the transmitter (the bus may turn round).
  virtual void WaitSent() = 0;
  // One read of at most maxBytes, ended by the port's time-outs; empty when nothing came.
  virtual std::string Read(size_t maxBytes) = 0;
};

}  // namespace probe485
