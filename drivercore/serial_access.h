// The port operations of the serial instrument drivers: one port, opened from a port settings
// text (port_open.h), read without ever waiting, with the recovery rules the drivers rely on:
// a failed write resets the port and is made once more; ReadLine with repeat counts missing
// lines, resets the port and repeats the last command, and after five misses in a row closes the
// port and marks it failed; the next failed read re-opens it. The resets between misses keep the
// count; the re-open after a failed read, like the driver's own OpenPort, clears it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace drv {

class SerialAccess {
 public:
  static constexpr size_t kMaxSettings = 119;
  static constexpr size_t kMaxCommand = 201;  // with the terminator
  static constexpr uint32_t kReadSize = 600;
  static constexpr int kMaxMisses = 5;

  explicit SerialAccess(plat::Clock& clock = plat::SystemClock()) : clock_(clock) {}

  // NUL for none; appended to every command by WriteLine and searched by ReadLine.
  void SetLineTerminator(char c) { terminator_ = c; }

  // Opens and configures the port (abort on error, reads return at once). On success the miss
  // count is 0 and the port is no longer failed.
  bool OpenPort(std::string_view settings);
  void ClosePort();
  // Discards all pending input and output, clears the line error, closes and opens again with
  // the settings of the last OpenPort. Its result is not reported.
  void ResetPort();
  // Writes text and the terminator; on failure resets, waits 100 ms and writes once more.
  bool WriteLine(std::string_view text);
  // true when a whole line came; *line gets it without terminator. A partial text is given with
  // repeat false; with repeat true a missing line is a miss and *line is left untouched.
  bool ReadLine(std::string* line, bool repeat);
  // One read of at most size bytes; 0 when nothing came or the read failed (then the port is reset).
  uint32_t ReadRaw(char* buffer, uint32_t size);

  bool IsOpen() const { return port_.Valid(); }
  bool PortFailed() const { return failed_; }
  int ReadErrorCount() const { return misses_; }
  const std::string& PortSettings() const { return settings_; }
  const std::string& LastCommand() const { return lastCommand_; }
  plat::SerialPort& Port() { return port_; }

 private:
  bool Write(std::string_view bytes);

  plat::Clock& clock_;
  plat::SerialPort port_;
  std::string settings_;
  std::string lastCommand_;
  char terminator_ = '\0';
  int misses_ = 0;
  bool failed_ = false;
};

}  // namespace drv
