#include "drivers/emul232/emul232_driver.h"

#include <ctime>

#include "chanmgr/chanmgr.h"
#include "drivercore/port_choice.h"
#include "platform/threads.h"

namespace emul232 {
namespace {

constexpr drv::DriverSettings kEmulationSettings = {.channelCount = 0, .moduleFlags = 0};

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

}  // namespace

Emul232::Emul232()
    : drv::Driver(kEmulationSettings),
      emulator_(store_, plat::SystemClock(), LocalNow),
      loop_(port_, plat::SystemClock(),
            [this](std::string_view line) { return emulator_.AnswerRequest(line); }) {}

drv::ChannelDef Emul232::GetChannelDef(int) { return {}; }

bool Emul232::OpenDevice(std::string* parameter) {
  if (port_.OpenFirst(*parameter).empty()) {
    SetErrMess(drv::kNoPortText);
    return false;
  }
  port_.Write(kStartMark);
  emulator_.Attach();
  return plat::StartThread([this] { loop_.Run(stop_); }, plat::ThreadPriority::Normal) != 0;
}

void Emul232::CloseDevice() {
  stop_ = true;
  port_.Close();
}

void Emul232::EndOfCycle() { emulator_.EndOfCycle(); }

const char* Emul232::ParameterForms() const {
  return "  96,N,8,1        the port settings; the first of COM1 to COM4 that opens is used\n"
         "  (nothing)       the same at 9600,N,8,1\n"
         "No channels: requests are answered from \"Tcuve\", \"Conscuve\", \"Marche_Arret\" ...;\n"
         "\"Numeroseg\" is created.\n";
}

}  // namespace emul232
