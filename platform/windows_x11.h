// Top-level windows of the desktop by title, as the programs find, restore, activate and close
// other programs' windows (FindWindow, ShowWindow, SetForegroundWindow, WM_CLOSE,
// WaitForInputIdle).
//
// On X11: the windows of the window manager's _NET_CLIENT_LIST (EWMH) or, without a window
// manager, the named children of the root window. A title is _NET_WM_NAME (UTF-8, given back as
// cp1252) or else WM_NAME. A window is minimised when its WM_STATE is iconic or _NET_WM_STATE
// holds _NET_WM_STATE_HIDDEN; it is visible when mapped or minimised (not withdrawn). Close sends
// WM_DELETE_WINDOW when the window takes it. libX11 is loaded when first needed: without it, or
// without $DISPLAY, there are no windows (the null backend) and every call below answers
// "nothing found" at once.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

using WindowId = uint64_t;

struct TopWindow {
  WindowId id = 0;
  std::string title;  // cp1252
  pid_t pid = 0;      // _NET_WM_PID, 0 when the window does not say
  bool minimized = false;
  bool visible = false;
};

// Every top-level window with a title, in stacking or creation order.
std::vector<TopWindow> ListTopWindows();

// Maps and raises a minimised window (ShowWindow restore).
bool RestoreWindow(WindowId w);
// Tells the window it is activated (_NET_ACTIVE_WINDOW, or input focus without a window manager).
bool ActivateWindow(WindowId w);
// Raises the window above the others and activates it (SetForegroundWindow).
bool ForegroundWindow(WindowId w);
// Asks the window to close (WM_CLOSE): WM_DELETE_WINDOW, or nothing when it does not take it.
bool CloseWindow(WindowId w);

// WaitForInputIdle: true once process pid has a top-level window, false when timeoutMs passed,
// the process ended or there is no display.
bool WaitForInputIdle(pid_t pid, uint32_t timeoutMs);

}  // namespace plat
