#include "drivers/multilog/multilog_driver.h"

#include <cstring>

#include "chanmgr/chanmgr.h"
#include "drivercore/info_window.h"
#include "platform/threads.h"

namespace multilog {
namespace {

constexpr drv::DriverSettings kLoggerSettings = {
    .channelCount = kChannels, .moduleFlags = 1, .channelsStartValid = true};

}  // namespace

Multilog::Multilog() : drv::Driver(kLoggerSettings), logger_(line_, plat::SystemClock()) {}

drv::ChannelDef Multilog::GetChannelDef(int channel) {
  drv::ChannelDef def;
  def.name = "Multilog_T" + std::to_string(channel + 1);
  def.type = kTypeNumeric;
  return def;
}

bool Multilog::OpenFastTick() {
  if (!fastTick_.Valid()) {
    char name[64] = {};
    fastTick_ = plat::NamedEvent::Open(GetEventString(100, name));
  }
  return fastTick_.Valid();
}

bool Multilog::OpenDevice(std::string* parameter) {
  drv::PortCandidates candidates = drv::CandidatePorts(*parameter, kLoggerPorts);
  drv::PortChoice choice = drv::ChoosePort(candidates, kLoggerPorts, [&](const std::string& text) {
    *parameter = text;  // the module variable shows the port finally used
    return logger_.TryPort(text, [this] { return OpenFastTick(); });
  });
  if (!choice.ok) {
    SetErrMess(choice.failureText);
    return false;
  }
  // The first query is out before the thread's first read.
  logger_.Start(choice.portText);
  if (plat::StartThread([this] { LoggerThread(); }, plat::ThreadPriority::TimeCritical) == 0) {
    SetErrMess("LoggerThread: d\xE9marrage impossible");
    return false;
  }
  logger_.WaitForFirstAnswer();
  return true;
}

// The run/stop variable with its change messages coming to the calling thread, or -1.
int Multilog::ListenToRun() {
  int run = OpenV("Marche_Arret");
  if (run >= 0) SetVNotify(run, true, nullptr);
  return run;
}

void Multilog::LoggerThread() {
  int run = ListenToRun();
  while (fastTick_.Wait() == plat::WaitResult::Signaled) {
    std::lock_guard lock(portLock_);
    logger_.OnSignal();
    // A calibration program started after the driver creates the variable later; without it a
    // failed logger could never be restarted.
    if (run < 0 && logger_.Failed()) run = ListenToRun();
    plat::Msg msg{};
    if (!plat::PeekMessage(&msg, true)) continue;
    if (run < 0 || msg.message != kMsgChange || msg.wParam != static_cast<uint64_t>(run)) continue;
    float value = 0;
    GetV(run, &value, 4);
    logger_.OnRunChange(value);
  }
}

void Multilog::CloseDevice() {
  std::lock_guard lock(portLock_);
  logger_.Close();
}

int32_t Multilog::ReadChannel(int channel, char* value) {
  float v = 0;
  int32_t r = logger_.Read(channel, &v);
  std::memcpy(value, &v, sizeof v);
  return r;
}

void Multilog::ShowDriverWindow() { drivercore::ShowInformationWindow(); }

const char* Multilog::ParameterForms() const {
  return "  96,N,8,1        line settings, tried on COM1 to COM4\n"
         "  (nothing)       COM1 to COM4 at 4800 baud, no parity, 8 data bits, 1 stop bit\n"
         "Channels: Multilog_T1 ... Multilog_T8 (logger channels A ... H); after a failure the\n"
         "port is tried again when Marche_Arret changes to a non-zero value.\n";
}

}  // namespace multilog
