// Windows under a private Xvfb for tests: start the server, find a top-level window by its
// title, capture it, click into it (xdotool).
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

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

// A program started with its arguments (environment inherited); killed if still running when
// the object goes.
class Program {
 public:
  explicit Program(std::vector<std::string> args);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  bool Started() const { return pid_ > 0; }
  // The exit code, or -1 when it did not end within timeoutMs.
  int Wait(int timeoutMs);

 private:
  pid_t pid_ = -1;
  int code_ = -1;
};

// build/test-artifacts/ui/, made when missing.
std::string ArtifactDir();

}  // namespace uitest
