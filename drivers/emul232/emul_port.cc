#include "drivers/emul232/emul_port.h"

#include "drivercore/port_open.h"

namespace emul232 {

std::string EmulPort::OpenFirst(std::string_view settings) {
  std::lock_guard hold(lock_);
  std::string def(settings.empty() ? std::string_view(kDefaultSettings) : settings.substr(0, kMaxSettings));
  for (int x = 1; x <= 4; ++x) {
    std::string text = "COM" + std::to_string(x) + ":" + def;
    if (!access_.OpenPort(text)) continue;
    BoundWrites();
    return text;
  }
  return {};
}

// Twice the time the bytes take on the line, plus a second.
void EmulPort::BoundWrites() {
  plat::Dcb dcb;
  uint32_t baud = access_.Port().GetCommState(&dcb) && dcb.baudRate > 0 ? dcb.baudRate : 9600;
  plat::CommTimeouts t = drv::ReturnAtOnce();
  t.writeTotalTimeoutMultiplier = 2 * (11000 + baud - 1) / baud;
  t.writeTotalTimeoutConstant = kWriteSlackMs;
  access_.Port().SetCommTimeouts(t);
}

bool EmulPort::Read(char* buffer, uint32_t size, uint32_t* got) {
  std::lock_guard hold(lock_);
  *got = 0;
  return !closed_ && access_.Port().ReadFile(buffer, size, got);
}

void EmulPort::Write(std::string_view bytes) {
  std::lock_guard hold(lock_);
  if (closed_) return;
  uint32_t done = 0;
  access_.Port().WriteFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &done);
}

void EmulPort::Reset() {
  std::lock_guard hold(lock_);
  if (closed_) return;
  access_.ResetPort();
  if (access_.IsOpen()) BoundWrites();
}

void EmulPort::Close() {
  std::lock_guard hold(lock_);
  closed_ = true;
  access_.ClosePort();
}

plat::CommTimeouts EmulPort::Timeouts() {
  std::lock_guard hold(lock_);
  plat::CommTimeouts t;
  access_.Port().GetCommTimeouts(&t);
  return t;
}

}  // namespace emul232
