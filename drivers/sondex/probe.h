// The probe dialogue apart from the port: collecting the streamed bytes once per poll and
// decoding the reading, the search at start-up, and the silence rule.
//
// The driver never writes to the probe. Each poll reads what came into a 32-byte buffer after the
// bytes kept from before; 30 bytes or more without a reading are dropped. From the 11th poll
// without an accepted reading the value is in error, and every such poll drops the buffer and
// resets the port (purge, clear, close, re-open) until a reading is accepted again. The reset
// comes after the poll's read, not before it: a reset purges what has come, so a read right
// after it would find nothing, and a probe back on the line would never be heard again.
//
// Start-up: a port is the probe's when a reading is accepted within 14 polls 100 ms apart. A true
// zero (+000,00) counts: a probe in melting ice reads exactly that, and it is a reading like any
// other.
#pragma once
#include <cstdint>
#include <string>

#include "drivercore/port_choice.h"
#include "platform/clock.h"

namespace sondex {

// "COM3" (that port at 19200 baud, no parity, 8 data bits, 1 stop bit), "COM3:96,N,8,1" (that
// port with these settings), "96,N,8,1" (a scan of COM1 to COM4 with these) or nothing (a scan at
// 19,N,8,1); the port text in use shown in the module variable.
extern const drv::PortChoiceRule kProbePorts;

// The port as the dialogue uses it: the serial port operations without line terminator.
class ProbeLine {
 public:
  virtual ~ProbeLine() = default;
  virtual bool OpenPort(const std::string& portText) = 0;
  virtual void ClosePort() = 0;
  // Purge, clear the line error, close and open again with the last settings.
  virtual void ResetPort() = 0;
  // One read of at most size bytes; 0 when nothing came or the read failed (the port is then
  // reset).
  virtual uint32_t ReadRaw(char* buffer, uint32_t size) = 0;
};

class ProbeReader {
 public:
  static constexpr uint32_t kBufferSize = 32;
  static constexpr uint32_t kDropAt = 30;
  static constexpr int kSilentPolls = 10;
  static constexpr int kSearchPolls = 14;
  static constexpr uint32_t kSearchPeriodMs = 100;

  ProbeReader(ProbeLine& line, plat::Clock& clock) : line_(line), clock_(clock) {}

  // A scan step: opens the port and polls until a reading is accepted, at most 14 times; a port
  // without one is closed again.
  drv::Probe TryPort(const std::string& portText);
  // Once per cycle; true when a reading was accepted.
  bool Poll();
  void Close() { line_.ClosePort(); }

  // The ReadChannel answer: 1, or -1 after more than 10 polls without an accepted reading;
  // *value is the last temperature either way.
  int32_t Read(float* value) const;

  int Misses() const { return misses_; }
  uint32_t Buffered() const { return count_; }

 private:
  bool Collect();

  ProbeLine& line_;
  plat::Clock& clock_;
  float temperature_ = 0.0f;
  char buffer_[kBufferSize] = {};
  uint32_t count_ = 0;
  int misses_ = 0;
};

}  // namespace sondex
