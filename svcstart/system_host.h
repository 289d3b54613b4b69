// The service starter's Host on this machine: systemd notification, the X display, processes
// started from Windows command lines (never through a shell), the real clock.
#pragma once
#include <map>

#include "platform/process.h"
#include "svcstart/service.h"
#include "svcstart/system_services.h"

namespace svcstart {

class SystemHost : public Host {
 public:
  std::optional<CallFailure> ReportRunning() override;
  void ReportStopped() override;
  std::optional<CallFailure> PrepareDisplay() override;
  void RestoreDisplay() override;
  void ShowError(const CallFailure& f) override;
  StartSettings ReadSettings() override;
  bool Countdown(const StartSettings& s) override;
  ProcessId Start(const std::string& commandLine) override;
  bool WaitIdle(ProcessId p, uint32_t timeoutMs) override;
  int WaitExit(ProcessId p) override;
  bool Running(ProcessId p) override;
  void End(ProcessId p) override;
  void Release(ProcessId p) override;
  void RemoveService() override;
  uint64_t Foreground() override;
  bool HasDisplay() override;
  void Sleep(uint32_t ms) override;
  uint32_t NowMs() override;

 private:
  XDisplay display_;
  std::map<ProcessId, plat::Process> processes_;
};

}  // namespace svcstart
