#include "drivers/raw232/raw232_driver.h"

#include "chanmgr/chanmgr.h"
#include "drivers/raw232/conf_dialog.h"
#include "platform/clock.h"
#include "platform/threads.h"

namespace raw232 {
namespace {

constexpr drv::DriverSettings kLineSettings = {
    .channelCount = 2, .moduleFlags = 3, .channelsStartValid = true};

}  // namespace

std::string ScanMode(int n) { return "COM" + std::to_string(n) + ": baud=9600 parity=N data=8 stop=1"; }

Raw232::Raw232()
    : drv::Driver(kLineSettings), line_([this](const std::string& text) {
        if (DebugMode()) AddJournal(2, text.c_str(), false);
      }) {}

drv::ChannelDef Raw232::GetChannelDef(int channel) {
  drv::ChannelDef def;
  def.name = channel == 0 ? "Rx232" : "Tx232";
  def.notify = channel == 1;
  def.type = kTypeText;
  return def;
}

bool Raw232::OpenDevice(std::string* parameter) {
  configFile_ = ConfigFilePath(GetPath(7), SessionIndex());
  LineConfig c = ReadLineConfig(configFile_);
  line_.SetFraming(c.crlf, c.eotReply);
  line_.SetCurrent(c.mode, c.tt, c.nc);
  if (!OpenConfiguredLine()) return false;
  *parameter = line_.Current().mode;
  plat::StartThread([this] {
    LinePump pump(
        line_, slot_, [this](const std::string& text) { Publish(text); }, plat::SystemClock());
    pump.Run();
  });
  return true;
}

bool Raw232::OpenConfiguredLine() {
  LineConfig c = line_.Current();
  if (!c.mode.empty()) {
    if (IsTcpMode(c.mode) || line_.OpenLine(c.mode, c.tt, c.nc)) return true;  // TCP: on first use
    SetErrMess(("Can't open > " + c.mode).c_str());
    return false;
  }
  for (int n = 1; n <= kLastScanPort; ++n) {
    if (!line_.OpenLine(ScanMode(n), 0, 0)) continue;
    line_.SetCurrent(ScanMode(n), c.tt, c.nc);
    return true;
  }
  SetErrMess("No serial port available");
  return false;
}

void Raw232::CloseDevice() {
  // A connection attempt may hold the line for a while: the process ends anyway.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::unique_lock lock(line_.Lock(), std::try_to_lock);
    if (lock.owns_lock()) return line_.Close();
    plat::Sleep(10);
  }
}

void Raw232::Publish(const std::string& text) {
  int rx = rxVariable_.load();
  if (rx < 0) {
    std::lock_guard lock(publishLock_);
    rx = rxVariable_.load();  // the first cycle may have come meanwhile
    if (rx < 0) return void(unpublished_ = text);
  }
  SetV(rx, text.c_str(), true, 0, 0);
}

void Raw232::PollDevice() {
  if (rxVariable_.load() >= 0) return;
  // The first cycle: the channels are registered.
  std::string name = "Rx232" + SessionSuffix();
  int rx = SearchV(name.c_str());
  if (rx < 0 || !IsModuleCreateVar(rx)) return;
  std::lock_guard lock(publishLock_);
  rxVariable_ = rx;
  if (unpublished_) SetV(rx, unpublished_->c_str(), true, 0, 0);
  unpublished_.reset();
}

void Raw232::OnChannelMessage(int, const uint32_t*, int variable) {
  char text[TransmitSlot::kSize] = {};
  GetV(variable, text, sizeof text);
  slot_.Put(text, line_.CrLf() ? Terminator(line_.EotReply()) : std::string_view());
}

void Raw232::ShowDriverWindow() {
  TConf dialog(line_, configFile_, ConfDialogId(GetLang()));
  dialog.Execute();
}

const char* Raw232::ParameterForms() const {
  return "  (any)           not used: the line comes from QR_raw232.inf (QR_raw232_N.inf for a\n"
         "                  second instance) in the driver files' folder, section [Config]:\n"
         "                  Mode=COM1:9600,N,8,1 or 192.0.2.10:4001 (empty: the first of COM1 to\n"
         "                  COM4 at 9600,N,8,1), Message=Tt,Nc, Eot_Reply=0|1|2, EnableEOT=1|0\n"
         "Channels: Rx232 (each message received), Tx232 (each text written is sent).\n";
}

}  // namespace raw232
