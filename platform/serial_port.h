// Serial (COM) ports on termios, with the Windows port semantics the drivers are written for.
//
// Naming and the port map. A program opens "COMn" (n 1 to 9) or "\\.\COMn" (any n >= 1; the
// device namespace form, which is the only one Windows accepts from COM10 on: "COM10" does not
// open). COMn then resolves, in this order, to
//   1. the environment variable QR_COM<n> (QR_COM3=/dev/pts/7), so that tests and users can point
//      a port at any device or pseudo-terminal;
//   2. key COM<n> of section [Ports] of the port map file, $QR_PORTMAP or else
//      /etc/quorrel/ports.ini (an ini file: "COM1 = /dev/ttyUSB0");
//   3. /dev/ttyS<n-1>.
// The value "none" (or an empty one) maps the port to nothing: it never opens.
//
// An open port is held exclusively (no sharing: a second open of the same device fails), in raw
// mode, and keeps its device settings until SetCommState changes them.
//
// Time-outs follow COMMTIMEOUTS: ReadIntervalTimeout MAXDWORD with both read totals 0 returns at
// once with what has been received; interval and total time-outs bound a read as on Windows; all
// zero waits until the whole request is read. Write totals of 0 mean that a write has no time-out.
//
// Line errors (frame, overrun, parity, break) come from the kernel's counters of the line
// (TIOCGICOUNT) where the driver keeps them; pseudo-terminals and some adapters have none and then
// report no line error. With Dcb::abortOnError set, every read and write fails after a line error
// until ClearCommError has taken it, as on Windows.
//
// A device that goes away (USB adapter pulled, far end of a pseudo-terminal closed: hang-up, EIO)
// makes reads, writes and ClearCommError fail; the port must be closed and opened again, which
// works as soon as the device is back under its name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/comm_dcb.h"

namespace plat {

// The error word of ClearCommError.
constexpr uint32_t CE_RXOVER = 0x0001;
constexpr uint32_t CE_OVERRUN = 0x0002;
constexpr uint32_t CE_RXPARITY = 0x0004;
constexpr uint32_t CE_FRAME = 0x0008;
constexpr uint32_t CE_BREAK = 0x0010;
constexpr uint32_t CE_TXFULL = 0x0100;
constexpr uint32_t CE_IOE = 0x0400;
constexpr uint32_t CE_MODE = 0x8000;

// PurgeComm flags.
constexpr uint32_t PURGE_TXABORT = 0x0001;
constexpr uint32_t PURGE_RXABORT = 0x0002;
constexpr uint32_t PURGE_TXCLEAR = 0x0004;
constexpr uint32_t PURGE_RXCLEAR = 0x0008;

// The one port event the programs wait for: the last byte has left the transmitter.
constexpr uint32_t EV_TXEMPTY = 0x0004;

constexpr uint32_t MAXDWORD = 0xFFFFFFFFu;

struct CommTimeouts {
  uint32_t readIntervalTimeout = 0;
  uint32_t readTotalTimeoutMultiplier = 0;
  uint32_t readTotalTimeoutConstant = 0;
  uint32_t writeTotalTimeoutMultiplier = 0;
  uint32_t writeTotalTimeoutConstant = 0;
};

struct ComStat {
  uint32_t inQueue = 0;   // bytes received and not read yet
  uint32_t outQueue = 0;  // bytes written and not sent yet
};

// The port number of a COM device name: n for "COMn" (1 to 9) and for "\\.\COMn"; 0 otherwise.
int ComPortNumber(std::string_view name);

// The device COMn resolves to through the port map; empty when it is mapped to none.
std::string ComPortDevice(int n);

// The kernel's line counters, and the error word they add up to since the last look.
struct LineCounters {
  uint32_t frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
};

class LineErrorLatch {
 public:
  // Adds the errors counted since the previous reading (the first reading is the base line).
  void Observe(const LineCounters& now);
  uint32_t Word() const { return word_; }
  // Gives the error word and clears it (ClearCommError).
  uint32_t Take();

 private:
  bool seen_ = false;
  LineCounters last_{};
  uint32_t word_ = 0;
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&& other) noexcept;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // CreateFileA(name, read | write, no sharing, OPEN_EXISTING): invalid on failure.
  static SerialPort Open(std::string_view name);

  bool Valid() const { return fd_ >= 0; }
  const std::string& Device() const { return device_; }

  bool GetCommState(Dcb* dcb) const;
  // Applies the whole block; false (nothing changed) when the line cannot take it: settings no
  // line can run with (LineSettingsProblem), or a rate this device cannot set. Rates beyond the
  // classic table (14400, 56000, 128000 ...) are set as such where the device supports it.
  // StateError() then says why, naming the setting.
  bool SetCommState(const Dcb& dcb);
  const std::string& StateError() const { return stateError_; }
  bool SetCommTimeouts(const CommTimeouts& t);
  bool GetCommTimeouts(CommTimeouts* t) const;
  // Queue sizes are the kernel's; accepted and ignored.
  bool SetupComm(uint32_t inQueue, uint32_t outQueue);

  // ReadFile / WriteFile with the time-outs above; *done is the number of bytes moved.
  bool ReadFile(void* buffer, uint32_t size, uint32_t* done);
  bool WriteFile(const void* data, uint32_t size, uint32_t* done);

  bool PurgeComm(uint32_t flags);
  // Gives the error word (and the queue sizes when stat is not null) and clears the error.
  bool ClearCommError(uint32_t* errors, ComStat* stat);

  // Only EV_TXEMPTY is supported. WaitCommEvent waits until every byte written has been sent.
  bool SetCommMask(uint32_t mask);
  bool WaitCommEvent(uint32_t* events);

  void Close();

 private:
  bool LineUsable();
  bool ApplyModemLines(const Dcb& dcb);
  bool ApplyRs485(bool toggle);
  bool WriteAll(const uint8_t* data, uint32_t size, uint32_t* done);

  int fd_ = -1;
  std::string device_;
  Dcb dcb_{};
  CommTimeouts timeouts_{};
  uint32_t mask_ = 0;
  bool kernelRs485_ = false;
  LineErrorLatch errors_;
  std::string stateError_;
};

}  // namespace plat
