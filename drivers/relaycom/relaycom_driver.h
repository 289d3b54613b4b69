// Relaycom: a driver without a device of its own that polls an instrument through another
// driver's two line variables (typically Tx232 and Rx232 of Raw232). Parameter
// "NomVarTx\NomVarRx\NbCanaux": the transmit variable, the receive variable and the number of
// channels, 1 to 32, published as RComV1 ... RComVN. Each channel takes "REQUEST\\PATTERN" as
// the parameters of its variable (relay_match.h); polling starts once every channel has them.
// Timing: relay_settings.h. Message 1028 shows the information window.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "drivercore/driver.h"
#include "drivers/relaycom/relay_ring.h"

namespace relaycom {

constexpr int kMaxRelayChannels = 32;

class Relaycom : public drv::Driver {
 public:
  Relaycom();

  drv::ChannelDef GetChannelDef(int channel) override;
  bool OpenDevice(std::string* parameter) override;
  void PollDevice() override { ring_->Tick(); }
  int32_t ReadChannel(int channel, char* value) override;
  bool ApplyChannelParams(int channel, const char* params) override;
  void ShowDriverWindow() override;
  const char* ParameterForms() const override;

 private:
  void RelayThread();

  int tx_ = -1;
  int rx_ = -1;
  std::unique_ptr<RelayRing> ring_;
  uint32_t relayThread_ = 0;
};

}  // namespace relaycom
