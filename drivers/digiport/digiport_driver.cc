#include "drivers/digiport/digiport_driver.h"

#include <cstring>

#include "chanmgr/chanmgr.h"
#include "drivercore/info_window.h"
#include "drivers/anaout/board_address.h"
#include "hw/portio/portio.h"

namespace digiport {
namespace {

constexpr drv::DriverSettings kCardSettings = {.channelCount = 2 * kBits, .moduleFlags = 3};

}  // namespace

Digiport::Digiport() : drv::Driver(kCardSettings) {}

drv::ChannelDef Digiport::GetChannelDef(int channel) {
  drv::ChannelDef def;
  bool output = channel >= kBits;
  def.name = (output ? "Dig32_S" : "Dig32_E") + std::to_string(channel % kBits + 1);
  def.notify = output;
  def.type = kTypeOnOff;
  return def;
}

bool Digiport::OpenDevice(std::string* parameter) {
  anaout::BoardOpening open = anaout::OpenBoard(parameter, anaout::kAnaout8Rules);
  handle_ = open.handle;
  if (handle_ < 0) {
    SetErrMess(open.error.c_str());
    return false;
  }
  Out(kOutputPorts[0], 0);
  Out(kOutputPorts[1], 0);
  return true;
}

void Digiport::CloseDevice() {
  Out(kOutputPorts[0], 0);
  Out(kOutputPorts[1], 0);
  ReleaseIO(handle_);
}

void Digiport::PollDevice() {
  for (int i = 0; i < 2; ++i) {
    std::lock_guard lock(portLock_);
    inputs_[i] = InPortB(handle_, kInputPorts[i]);
  }
}

int32_t Digiport::ReadChannel(int channel, char* value) {
  if (channel >= kBits) return 0;
  auto v = static_cast<float>(InputBit(inputs_, channel));
  std::memcpy(value, &v, sizeof v);
  return 1;
}

void Digiport::OnChannelMessage(int channel, const uint32_t* value, int) {
  if (channel < kBits) return;
  float v = 0;
  std::memcpy(&v, value, sizeof v);
  PortByte b = outputs_.Set(channel - kBits, v != 0);
  Out(b.offset, b.value);
}

void Digiport::Out(uint32_t offset, uint8_t value) {
  std::lock_guard lock(portLock_);
  OutPortB(handle_, offset, value);
}

void Digiport::ShowDriverWindow() { drivercore::ShowInformationWindow(); }

const char* Digiport::ParameterForms() const {
  return "  300        the card's base address in hexadecimal, 200 to 3F8 (required)\n"
         "Channels: inputs Dig32_E1 to Dig32_E16, outputs Dig32_S1 to Dig32_S16.\n"
         "QR_PORTIO=sim:NAME: the simulated card NAME (see cardsim) instead of the machine's ports.\n";
}

}  // namespace digiport
