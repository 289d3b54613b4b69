#include "svcstart/service.h"

namespace svcstart {
namespace {

constexpr const char* kKeyboard = "onboard";

// The program until it ends for good, restarted after each exit code 88.
void SuperviseApp(Host& h, const StartSettings& s) {
  for (;;) {
    Host::ProcessId p = h.Start(s.app);
    if (!p) {
      h.RemoveService();
      return;
    }
    int code = 0;
    if (h.WaitIdle(p, kIdleTimeoutMs))
      code = h.WaitExit(p);
    else
      h.Release(p);  // never idle: started once, not supervised
    if (code != kRestartCode) return;
    h.Sleep(kRestartDelayMs);
    h.Countdown(s);  // its outcome does not matter: the restart follows
  }
}

// The keyboard's first instance does not come up right on a display it did not start on:
// it is ended once its window is on top, and started again.
void StartKeyboard(Host& h) {
  uint64_t before = h.Foreground();
  Host::ProcessId k = h.Start(kKeyboard);
  if (!k) return;
  uint32_t start = h.NowMs();
  while (h.Foreground() == before && h.Running(k) && h.NowMs() - start < kKeyboardWaitMs)
    h.Sleep(kKeyboardPollMs);
  h.End(k);
  h.Sleep(kKeyboardRestartMs);
  if (Host::ProcessId again = h.Start(kKeyboard)) h.Release(again);
}

}  // namespace

std::string ErrorReportText(const CallFailure& f) { return f.call + " ERROR ->\r\n\r\n" + f.text; }

int RunService(Host& h) {
  if (auto f = h.ReportRunning()) {
    h.ShowError(*f);
    return 1;
  }
  if (auto f = h.PrepareDisplay()) {
    h.ShowError(*f);
    return 1;
  }
  StartSettings s = h.ReadSettings();
  if (h.Countdown(s)) SuperviseApp(h, s);
  h.RestoreDisplay();
  if (h.HasDisplay()) StartKeyboard(h);
  h.ReportStopped();
  return 0;
}

}  // namespace svcstart
