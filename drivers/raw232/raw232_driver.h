// Raw232: one line (a COM port, or a TCP/IP connection to a serial-to-network converter) linked
// to two text variables, without any protocol: every text written into "Tx232" is sent on the
// line, every message received becomes the value of "Rx232" (with the session suffix for a
// second instance). The line and its framing come from the instance's configuration file
// (line_config.h), not from the parameter; the module variable shows the line address in use.
// Message 1028 opens the configuration dialog (conf_dialog.h).
#pragma once
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "drivercore/driver.h"
#include "drivers/raw232/line.h"
#include "drivers/raw232/line_pump.h"

namespace raw232 {

constexpr int kLastScanPort = 4;

// "COM%i: baud=9600 parity=N data=8 stop=1", the Mode a scan tries for port n.
std::string ScanMode(int n);

class Raw232 : public drv::Driver {
 public:
  Raw232();

  drv::ChannelDef GetChannelDef(int channel) override;
  bool OpenDevice(std::string* parameter) override;
  void CloseDevice() override;
  void PollDevice() override;
  int32_t ReadChannel(int, char*) override { return 0; }  // Rx232 is written by the line thread
  bool ApplyChannelParams(int, const char*) override { return false; }
  void OnChannelMessage(int channel, const uint32_t* value, int variable) override;
  void ShowDriverWindow() override;
  const char* ParameterForms() const override;

 private:
  bool OpenConfiguredLine();
  void Publish(const std::string& text);

  Line line_;
  TransmitSlot slot_;
  std::string configFile_;
  // Rx232 once registered; until then a received message waits here for the first cycle.
  std::atomic<int> rxVariable_{-1};
  std::mutex publishLock_;
  std::optional<std::string> unpublished_;
};

}  // namespace raw232
