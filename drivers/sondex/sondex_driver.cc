#include "drivers/sondex/sondex_driver.h"

#include <cstring>

#include "chanmgr/chanmgr.h"
#include "drivercore/info_window.h"

namespace sondex {
namespace {

constexpr drv::DriverSettings kProbeSettings = {.channelCount = 1, .moduleFlags = 1};

}  // namespace

Sondex::Sondex() : drv::Driver(kProbeSettings), probe_(line_, plat::SystemClock()) {}

drv::ChannelDef Sondex::GetChannelDef(int) {
  drv::ChannelDef def;
  def.name = "Sondex_T";
  def.type = kTypeNumeric;
  return def;
}

bool Sondex::OpenDevice(std::string* parameter) {
  drv::PortCandidates candidates = drv::CandidatePorts(*parameter, kProbePorts);
  drv::PortChoice choice = drv::ChoosePort(candidates, kProbePorts, [&](const std::string& text) {
    *parameter = text;  // the module variable shows the port in use
    return probe_.TryPort(text);
  });
  if (!choice.ok) SetErrMess(choice.failureText);
  return choice.ok;
}

void Sondex::CloseDevice() {
  std::lock_guard lock(portLock_);
  probe_.Close();
}

void Sondex::PollDevice() {
  std::lock_guard lock(portLock_);
  probe_.Poll();
}

int32_t Sondex::ReadChannel(int, char* value) {
  float v = 0;
  int32_t r = probe_.Read(&v);
  std::memcpy(value, &v, sizeof v);
  return r;
}

void Sondex::ShowDriverWindow() { drivercore::ShowInformationWindow(); }

const char* Sondex::ParameterForms() const {
  return "  COM3            that port at 19200 baud, no parity, 8 data bits, 1 stop bit\n"
         "  COM3:96,N,8,1   that port with these settings\n"
         "  96,N,8,1        a scan of COM1 to COM4 with these settings\n"
         "  (nothing)       a scan of COM1 to COM4 at 19,N,8,1\n"
         "Channel: Sondex_T, in error after 10 cycles without a reading.\n";
}

}  // namespace sondex
