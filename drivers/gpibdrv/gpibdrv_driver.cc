#include "drivers/gpibdrv/gpibdrv_driver.h"

#include "chanmgr/chanmgr.h"
#include "drivers/gpibdrv/conf_dialog.h"
#include "platform/threads.h"

namespace gpibdrv {
namespace {

enum Channel { kRx = 0, kTx = 1 };

constexpr drv::DriverSettings kBoardSettings = {
    .channelCount = 2, .moduleFlags = 3, .channelsStartValid = true};

}  // namespace

Gpibdrv::Gpibdrv(gpib::Library& lib) : drv::Driver(kBoardSettings), lib_(lib) {}

drv::ChannelDef Gpibdrv::GetChannelDef(int channel) {
  drv::ChannelDef def;
  def.name = channel == kRx ? "RxGpibdrv" : "TxGpibdrv";
  def.notify = channel == kTx;
  def.type = kTypeText;
  return def;
}

bool Gpibdrv::OpenDevice(std::string*) {
  board_ = lib_.ibfind("GPIB0");
  if (board_ < 0) {
    SetErrMess("Echec pour ouvrir GPIB0");
    return false;
  }
  lib_.ibrsc(board_, 0);
  int own = kOwnAddress;
  lib_.ibask(board_, gpib::IbaPAD, &own);
  cfg_.adresse = own;
  ReadGpibConfig(ConfigFile(), &cfg_);
  ApplyGpibConfig(lib_, board_, cfg_);
  plat::StartThread([this] { BoardThread(); }, plat::ThreadPriority::Lowest);
  return true;
}

void Gpibdrv::BoardThread() {
  BoardPoller poller(lib_, board_, slot_, plat::SystemClock(), [this](const std::string& t) { Publish(t); });
  // A message that comes before the channels exist waits on the bus until they do.
  while (!ChannelsRegistered()) plat::Sleep(10);
  for (;;) {
    plat::Sleep(10);
    std::lock_guard lock(boardLock_);
    poller.Poll(cfg_);
  }
}

void Gpibdrv::Publish(const std::string& text) {
  int id = ChannelVariable(kRx);
  if (id >= 0) SetV(id, text.c_str(), true, 0, 0);
}

void Gpibdrv::CloseDevice() {
  // The board thread may be inside a long read (up to its time-out): the offline call is
  // given up after a while, the process's end then frees the board.
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::unique_lock lock(boardLock_, std::try_to_lock);
    if (lock.owns_lock()) {
      lib_.ibonl(board_, 0);
      return;
    }
    plat::Sleep(10);
  }
}

void Gpibdrv::OnChannelMessage(int channel, const uint32_t*, int variable) {
  if (channel != kTx) return;
  char text[TransmitSlot::kSize] = {};
  GetV(variable, text, sizeof text);
  slot_.Put(text);
}

void Gpibdrv::ShowDriverWindow() {
  GpibConfig current;
  {
    std::lock_guard lock(boardLock_);
    current = cfg_;
  }
  TConf dialog(current, [this](const GpibConfig& c) { Accept(c); });
  dialog.Execute();
}

void Gpibdrv::Accept(const GpibConfig& cfg) {
  {
    std::lock_guard lock(boardLock_);
    cfg_ = cfg;
    ApplyGpibConfig(lib_, board_, cfg_);
  }
  WriteGpibConfig(ConfigFile(), cfg);
}

const char* Gpibdrv::ParameterForms() const {
  return "  (nothing)       the parameter is not used: the board is \"GPIB0\" of QR_GPIB\n"
         "QR_GPIB: unset for linux-gpib (libgpib.so.0), lib:FILE for another library file,\n"
         "sim:PATH for the simulated bus that gpibsim PATH serves, none for no board.\n"
         "Settings: QR_GPIBDRV.inf in the drivers' folder, section [Config]: Adresse (255: the\n"
         "board's own), TimeOut (0-14, 11 = 1 s), EOS1, EOS2 (0: none), EOI (1 EOI mode, 0 EOS).\n"
         "Channels: RxGpibdrv (what the controller wrote), TxGpibdrv (the reply to its next read).\n";
}

}  // namespace gpibdrv
