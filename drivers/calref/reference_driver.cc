#include "drivers/calref/reference_driver.h"

#include <cstring>

#include "drivercore/info_window.h"

namespace calref {

void ReferenceDriver::CloseDevice() {
  std::lock_guard lock(deviceLock_);
  line_.ClosePort();
}

void ReferenceDriver::PollDevice() {
  std::lock_guard lock(deviceLock_);
  Dialogue().Poll();
}

int32_t ReferenceDriver::ReadChannel(int channel, char* value) {
  float v = Dialogue().Value(channel);
  std::memcpy(value, &v, sizeof v);
  return 1;
}

void ReferenceDriver::ShowDriverWindow() { drivercore::ShowInformationWindow(); }

}  // namespace calref
