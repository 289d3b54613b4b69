#include "drivers/relaycom/relaycom_driver.h"

#include <cstring>

#include "chanmgr/chanmgr.h"
#include "drivercore/info_window.h"
#include "drivers/relaycom/relay_settings.h"
#include "platform/clock.h"
#include "platform/profile_text.h"
#include "platform/thread_queue.h"
#include "platform/threads.h"

namespace relaycom {
namespace {

// cp1252.
constexpr const char* kFormatText = "Param\xE8tres = NomVarTx\\NomVarRx\\NbCanaux";
constexpr const char* kCountText = "Nombre de canaux demand\xE9s incorrect (1..32)";
constexpr size_t kReplySize = 300;

constexpr drv::DriverSettings kRelaySettings = {.channelCount = 0};  // set by OpenDevice

// OpenV of a line variable; reports it when it does not exist.
int OpenLineVariable(const std::string& name) {
  int id = OpenV(name.c_str());
  if (id < 0)
    SetErrMess((name + " : Variable non trouv\xE9"
                       "e")
                   .c_str());
  return id;
}

}  // namespace

Relaycom::Relaycom() : drv::Driver(kRelaySettings) {}

drv::ChannelDef Relaycom::GetChannelDef(int channel) {
  drv::ChannelDef def;
  def.name = "RComV" + std::to_string(channel + 1);
  def.type = kTypeNumeric;
  return def;
}

bool Relaycom::OpenDevice(std::string* parameter) {
  std::string_view p(*parameter);
  size_t first = p.find('\\');
  if (first == std::string_view::npos) return SetErrMess(kFormatText), false;
  if ((tx_ = OpenLineVariable(std::string(p.substr(0, first)))) < 0) return false;
  std::string_view rest = p.substr(first + 1);
  size_t second = rest.find('\\');
  if (second == std::string_view::npos) return SetErrMess(kFormatText), false;
  if ((rx_ = OpenLineVariable(std::string(rest.substr(0, second)))) < 0) return false;
  int n = plat::profile_text::LeadingInt(rest.substr(second + 1), 0);
  if (n < 1 || n > kMaxRelayChannels) return SetErrMess(kCountText), false;
  Settings().channelCount = n;
  RelayTiming timing = ReadRelayTiming(RelayConfigPath(GetPath(7)));
  ring_ = std::make_unique<RelayRing>(
      n, timing, [this](const std::string& request) { SetV(tx_, request.c_str(), true, 0, 0); });
  relayThread_ = plat::StartThread([this] { RelayThread(); });
  return relayThread_ != 0 && SetVNotify(rx_, true, &relayThread_);
}

void Relaycom::RelayThread() {
  plat::Msg m{};
  while (plat::GetMessage(&m) > 0) {
    if (m.message != kMsgChange) continue;
    char reply[kReplySize] = {};
    GetV(rx_, reply, sizeof reply);
    if (!ring_->Polling()) continue;
    ring_->Reply(reply);
    plat::Sleep(ring_->PauseMs());
  }
}

int32_t Relaycom::ReadChannel(int channel, char* value) {
  float v = 0;
  int32_t state = ring_->Read(channel, &v);
  std::memcpy(value, &v, sizeof v);
  return state;
}

bool Relaycom::ApplyChannelParams(int channel, const char* params) {
  return ring_->ApplyParams(channel, params);
}

void Relaycom::ShowDriverWindow() { drivercore::ShowInformationWindow(); }

const char* Relaycom::ParameterForms() const {
  return "  Tx232\\Rx232\\8   the transmit and receive variables of a line driver and the number\n"
         "                  of channels (1 to 32), published as RComV1 ... RComV8\n"
         "Each channel's parameters: REQUEST\\\\PATTERN, e.g. T?\\\\T=%%DEG (%% stands for the\n"
         "number, ? for any character, a leading * finds the text after it anywhere).\n"
         "Timing: QR_RELAYCOM.INF in the driver files' folder, [Config] TimeOutReply,\n"
         "MaxErrTrame, CountRetry, SpeedRequest.\n";
}

}  // namespace relaycom
