#include "drivers/anaout/anaout_driver.h"

#include <cstring>

#include "chanmgr/chanmgr.h"
#include "drivercore/info_window.h"
#include "hw/portio/portio.h"

namespace anaout {
namespace {

constexpr drv::DriverSettings kCardSettings = {.channelCount = 2, .moduleFlags = 2};

}  // namespace

const CardModel kAnaout2{
    "Ana2",
    &kAnaout2Rules,
    DacKind::TwoRegisters,
    {0, 5},
    "  2C0        the card's base address in hexadecimal, 200 to 3F0 (2C0 when empty)\n"
    "Channels: Ana2.S1, Ana2.S2 (0 to 5 until their parameters \"min=..,max=..\" say).\n"
    "QR_PORTIO=sim:NAME: the simulated card NAME (see cardsim) instead of the machine's ports.\n"};
const CardModel kAnaout8{
    "Ana8",
    &kAnaout8Rules,
    DacKind::NibbleCommands,
    {0, 10},
    "  300        the card's base address in hexadecimal, 200 to 3F8 (required)\n"
    "Channels: Ana8.S1, Ana8.S2 (0 to 10 until their parameters \"min=..,max=..\" say).\n"
    "QR_PORTIO=sim:NAME: the simulated card NAME (see cardsim) instead of the machine's ports.\n"};

Anaout::Anaout(const CardModel& model) : drv::Driver(kCardSettings), model_(model) {}

drv::ChannelDef Anaout::GetChannelDef(int channel) {
  drv::ChannelDef def;
  def.name = std::string(model_.channelPrefix) + (channel == 0 ? ".S1" : ".S2");
  def.notify = true;
  def.type = kTypeNumeric;
  return def;
}

bool Anaout::OpenDevice(std::string* parameter) {
  BoardOpening open = OpenBoard(parameter, *model_.rules);
  handle_ = open.handle;
  if (handle_ < 0) {
    SetErrMess(open.error.c_str());
    return false;
  }
  WriteCode(0, 0);
  WriteCode(1, 0);
  std::lock_guard lock(rangeLock_);
  ranges_[0] = ranges_[1] = model_.initialRange;
  return true;
}

void Anaout::CloseDevice() {
  WriteCode(0, 0);
  WriteCode(1, 0);
  ReleaseIO(handle_);
}

int32_t Anaout::ReadChannel(int, char*) { return 0; }

bool Anaout::ApplyChannelParams(int channel, const char* params) {
  std::lock_guard lock(rangeLock_);
  return ParseRange(params, &ranges_[channel]);
}

void Anaout::OnChannelMessage(int channel, const uint32_t* value, int) {
  float v = 0;
  std::memcpy(&v, value, sizeof v);
  WriteOutput(channel, v);
}

void Anaout::WriteOutput(int channel, float value) {
  OutputRange range;
  {
    std::lock_guard lock(rangeLock_);
    range = ranges_[channel];
  }
  WriteCode(channel, ScaleToCode(value, range));
}

void Anaout::WriteCode(int channel, int code) {
  WriteDac(
      model_.dac, channel, code, [this](uint32_t offset, uint8_t byte) { OutPortB(handle_, offset, byte); },
      plat::SystemClock());
}

void Anaout::ShowDriverWindow() { drivercore::ShowInformationWindow(); }

const char* Anaout::ParameterForms() const { return model_.parameterForms; }

}  // namespace anaout
