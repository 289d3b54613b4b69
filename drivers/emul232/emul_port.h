// The emulator's COM port: the first of COM1 to COM4 that opens with the settings, read without
// ever waiting, and written with a bound. The bound is ours: a far end that stops reading (or
// holds the line with flow control) would otherwise keep a write, and with it the request loop
// and the driver's quit, waiting for good. A write that runs out of time is cut short; the next
// request is served as usual. A port that went away fails its reads, each of which resets (re-
// opens) it, so the loop picks the line up again when it comes back.
#pragma once
#include <mutex>
#include <string>
#include <string_view>

#include "drivercore/serial_access.h"
#include "drivers/emul232/request_loop.h"

namespace emul232 {

class EmulPort : public RequestPort {
 public:
  static constexpr size_t kMaxSettings = 94;
  static constexpr const char* kDefaultSettings = "96,N,8,1";
  static constexpr uint32_t kWriteSlackMs = 1000;

  // "COMx:" and the settings (the default ones when empty), x from 1 to 4; the port text of the
  // port that opened, or "" when none did.
  std::string OpenFirst(std::string_view settings);

  bool Read(char* buffer, uint32_t size, uint32_t* got) override;
  void Write(std::string_view bytes) override;
  void Reset() override;

  // Ends the port's use: every later call does nothing (a read fails without resetting).
  void Close();

  // The write time-outs in force on the open port (for tests).
  plat::CommTimeouts Timeouts();

 private:
  void BoundWrites();

  std::mutex lock_;
  drv::SerialAccess access_;
  bool closed_ = false;
};

}  // namespace emul232
