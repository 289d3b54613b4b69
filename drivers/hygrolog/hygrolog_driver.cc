#include "drivers/hygrolog/hygrolog_driver.h"

#include <cstring>

#include "chanmgr/chanmgr.h"
#include "drivercore/info_window.h"
#include "drivercore/port_choice.h"
#include "platform/clock.h"

namespace hygrolog {
namespace {

constexpr drv::DriverSettings kTransmitterSettings = {.channelCount = 2, .moduleFlags = 1};

}  // namespace

Hygrolog::Hygrolog() : drv::Driver(kTransmitterSettings), transmitter_(line_, plat::SystemClock()) {}

drv::ChannelDef Hygrolog::GetChannelDef(int channel) {
  drv::ChannelDef def;
  def.name = channel == 0 ? "Temper_V" : "Humid_V";
  def.type = kTypeNumeric;
  return def;
}

bool Hygrolog::OpenDevice(std::string* parameter) {
  Settings().watchdogEnabled = false;  // a set-up holds a cycle for up to 3.45 s
  drv::PortCandidates candidates = drv::CandidatePorts(*parameter, kTransmitterPorts);
  if (candidates.givenPort) return UseGivenPort(candidates.texts.front());
  drv::PortChoice choice = drv::ChoosePort(candidates, kTransmitterPorts, [this](const std::string& text) {
    switch (transmitter_.TryPort(text)) {
      case PortTry::Accepted:
        return drv::Probe::Accepted;
      case PortTry::NoAnswer:
        return drv::Probe::NoAnswer;
      case PortTry::NotOpened:
        break;
    }
    return drv::Probe::NotOpened;
  });
  if (!choice.ok) {
    SetErrMess(choice.failureText);
    return false;
  }
  transmitter_.UsePort(choice.portText, true);
  return true;
}

bool Hygrolog::UseGivenPort(const std::string& portText) {
  std::string name = "HYGROLOG_COMOPEN";
  if (SessionIndex() != 0) name += std::to_string(SessionIndex());
  int id = CreateV(name.c_str(), kTypeNumeric, false);
  if (id >= 0) {
    float closed = 0.0f;
    SetV(id, &closed, true, 0, 0);
    line_.ReportOpeningTo(id);
  }
  Settings().outputsStartInError = true;
  transmitter_.UsePort(portText, false);
  return true;
}

void Hygrolog::CloseDevice() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::unique_lock lock(deviceLock_, std::try_to_lock);
    if (lock.owns_lock()) return transmitter_.Close();
    plat::Sleep(10);
  }
}

void Hygrolog::PollDevice() {
  std::lock_guard lock(deviceLock_);
  transmitter_.Poll();
}

int32_t Hygrolog::ReadChannel(int channel, char* value) {
  float v = 0;
  int32_t r = transmitter_.Read(channel, &v);
  std::memcpy(value, &v, sizeof v);
  return r;
}

void Hygrolog::ShowDriverWindow() { drivercore::ShowInformationWindow(); }

const char* Hygrolog::ParameterForms() const {
  return "  COM3            that port at 4800 baud, even parity, 7 data bits, 1 stop bit\n"
         "  COM3:96,N,8,1   that port with these settings\n"
         "  96,N,8,1        a scan of COM1 to COM4 with these settings\n"
         "  (nothing)       a scan of COM1 to COM4 at 4800,E,7,1\n"
         "Channels: Temper_V, Humid_V; HYGROLOG_COMOPEN shows whether the port is open.\n";
}

}  // namespace hygrolog
