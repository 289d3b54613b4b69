#include "drivercore/serial_access.h"

#include <cstring>

#include "drivercore/port_open.h"

namespace drv {

bool SerialAccess::OpenPort(std::string_view settings) {
  settings_ = std::string(settings.substr(0, kMaxSettings));
  // The port held now would keep its device locked against the new open.
  port_.Close();
  port_ = OpenComPort(settings_, PortOptions{});
  if (!port_.Valid()) return false;
  misses_ = 0;
  failed_ = false;
  return true;
}

void SerialAccess::ClosePort() { port_.Close(); }

void SerialAccess::ResetPort() {
  port_.PurgeComm(plat::PURGE_TXABORT | plat::PURGE_RXABORT | plat::PURGE_TXCLEAR | plat::PURGE_RXCLEAR);
  uint32_t errors = 0;
  port_.ClearCommError(&errors, nullptr);
  port_.Close();
  OpenPort(std::string(settings_));
}

bool SerialAccess::Write(std::string_view bytes) {
  uint32_t done = 0;
  return port_.WriteFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &done) && done == bytes.size();
}

bool SerialAccess::WriteLine(std::string_view text) {
  lastCommand_ = std::string(text.substr(0, terminator_ ? kMaxCommand - 1 : kMaxCommand));
  if (terminator_) lastCommand_ += terminator_;
  if (Write(lastCommand_)) return true;
  ResetPort();
  clock_.SleepMs(100);
  return Write(lastCommand_);
}

bool SerialAccess::ReadLine(std::string* line, bool repeat) {
  char buf[kReadSize + 1] = {};
  uint32_t got = 0;
  if (!port_.ReadFile(buf, kReadSize, &got)) {
    ResetPort();
    got = 0;
  }
  buf[got] = '\0';
  // The bytes are a text: a NUL among them ends it.
  std::string text(buf, strnlen(buf, got));
  bool complete = got > 0;
  if (complete && terminator_) {
    size_t end = text.find(terminator_);
    complete = end != std::string::npos;
    if (complete) text.resize(end);
  }
  if (!complete && repeat) {
    if (++misses_ < kMaxMisses) {
      // The re-open inside the reset must not clear the misses in a row, or the port would
      // never be given up.
      int misses = misses_;
      ResetPort();
      if (!Write(lastCommand_)) ResetPort();
      misses_ = misses;
    } else {
      ClosePort();
      failed_ = true;
    }
    return false;
  }
  *line = text;
  misses_ = 0;
  return complete;
}

uint32_t SerialAccess::ReadRaw(char* buffer, uint32_t size) {
  uint32_t got = 0;
  if (!port_.ReadFile(buffer, size, &got)) {
    ResetPort();
    return 0;
  }
  return got;
}

}  // namespace drv
