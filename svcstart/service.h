// The service starter's run, from the moment systemd starts it to its normal end: report that it
// runs, prepare the display, count down, start the program and restart it while it ends with
// exit code 88, give the display back, bring the on-screen keyboard up, report the end.
//
// Everything outside (systemd, the display, processes, time) goes through Host, so that the run
// is tested step by step without any of them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "svcstart/settings.h"

namespace svcstart {

constexpr const char* kServiceUnit = "tervane.service";
constexpr int kRestartCode = 88;
constexpr uint32_t kIdleTimeoutMs = 60000;
constexpr uint32_t kRestartDelayMs = 3000;
constexpr uint32_t kKeyboardPollMs = 1000;
// The keyboard's first window is waited for at most this long (it may never show one).
constexpr uint32_t kKeyboardWaitMs = 60000;
constexpr uint32_t kKeyboardRestartMs = 1000;

// A call that failed: its name as the error report gives it and the system's text.
struct CallFailure {
  std::string call;
  std::string text;
};

// "%s ERROR ->\r\n\r\n%s"
std::string ErrorReportText(const CallFailure& f);

class Host {
 public:
  using ProcessId = int;
  virtual ~Host() = default;
  // READY=1 and STOPPING=1; a failure to tell is reported as "SetServiceStatus".
  virtual std::optional<CallFailure> ReportRunning() = 0;
  virtual void ReportStopped() = 0;
  // Screen saver off, the display kept and woken; the first failing call, else nothing.
  virtual std::optional<CallFailure> PrepareDisplay() = 0;
  virtual void RestoreDisplay() = 0;
  // Shown on the display when there is one, and always in the journal.
  virtual void ShowError(const CallFailure& f) = 0;
  // Current folder = the program's folder, then the settings.
  virtual StartSettings ReadSettings() = 0;
  virtual bool Countdown(const StartSettings& s) = 0;
  // A started process (0: it could not be started).
  virtual ProcessId Start(const std::string& commandLine) = 0;
  // true once the process or one of its descendants maps a top-level window.
  virtual bool WaitIdle(ProcessId p, uint32_t timeoutMs) = 0;
  virtual int WaitExit(ProcessId p) = 0;
  virtual bool Running(ProcessId p) = 0;
  virtual void End(ProcessId p) = 0;
  // Forgets the handle; the process goes on.
  virtual void Release(ProcessId p) = 0;
  // The service does not start again at the next boot.
  virtual void RemoveService() = 0;
  // The window on top of the display (0: none).
  virtual uint64_t Foreground() = 0;
  virtual bool HasDisplay() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  virtual uint32_t NowMs() = 0;
};

// Returns the process exit code: 0 after a normal run, 1 when a step before the countdown failed
// (the report was shown; the stopped state is not reported).
int RunService(Host& host);

}  // namespace svcstart
