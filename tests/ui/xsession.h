// Windows under a private Xvfb for tests: start the server, find a top-level window by its
// title, capture it, click into it (xdotool).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/child_process.h"
#include "tests/ui/png.h"

namespace uitest {

class Xvfb {
 public:
  // Starts Xvfb on a free display (it picks the number itself) and sets $DISPLAY.
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  bool Ok() const { return pid_ > 0 && !display_.empty(); }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct WindowRect {
  unsigned long id = 0;
  int x = 0, y = 0, w = 0, h = 0;
};

// Waits up to timeoutMs for a mapped top-level window whose title is exactly title.
std::optional<WindowRect> WaitForWindow(const std::string& title, int timeoutMs);
// The window's pixels as they are on the screen.
std::optional<Image> Capture(const WindowRect& w);
// The window once it is painted: two captures in a row alike and not of one colour (a window
// just mapped may not be drawn yet).
std::optional<Image> CapturePainted(const WindowRect& w, int timeoutMs = 5000);
// A left click at screen position (x, y) and a typed text, through xdotool.
bool ClickAt(int x, int y);
bool TypeText(const std::string& utf8);
bool PressKey(const std::string& keysym);  // "End", "Escape", "Return"

// A program started with its arguments (environment and output inherited); killed if still
// running when the object goes. Wait(timeoutMs) gives the exit code, or -1 while it runs.
class Program : public plat::testing::ChildProcess {
 public:
  explicit Program(std::vector<std::string> args) : ChildProcess(std::move(args), false, Output::Inherit) {}
};

// build/test-artifacts/ui/, made when missing.
std::string ArtifactDir();

}  // namespace uitest
