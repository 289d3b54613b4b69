// What the service starter needs of the machine beyond the platform layer: telling systemd its
// state, the X display of the console session, and the windows of a process tree.
//
// The Windows desktop calls map onto the one X display named by $DISPLAY (XAUTHORITY from the
// unit's environment):
//   OpenDesktop("Default")  the connection to the display;
//   SystemParametersInfo    the X screen saver and DPMS switched off for the server's session;
//   OpenInputDesktop        the window that has the input focus at start is kept;
//   SetThreadDesktop        the dialog layer takes the display for its windows;
//   SwitchDesktop           the screen is woken (screen saver reset, DPMS on), so the countdown
//                           and the program show on it;
//   restore                 the input focus goes back to the kept window if it is still mapped.
// Without $DISPLAY there is no display: these steps are skipped, the countdown runs as a model.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "svcstart/service.h"

namespace svcstart {

// sd_notify(state); a failure when systemd asked for notification ($NOTIFY_SOCKET) and the
// message could not be sent.
std::optional<CallFailure> NotifySystemd(const char* state);

class XDisplay {
 public:
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  static bool Configured();  // $DISPLAY is set
  // Connects and prepares the display as the table above says; the first call that fails.
  std::optional<CallFailure> Prepare();
  void Restore();
  // The top-most mapped top-level window (what is in front of the user), 0 when none.
  uint64_t TopWindow();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// true once process pid or one of its descendants has a mapped top-level window (_NET_WM_PID);
// false after timeoutMs, or when pid has ended.
bool WaitTreeIdle(int pid, uint32_t timeoutMs);

}  // namespace svcstart
