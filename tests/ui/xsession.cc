#include "tests/ui/xsession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace uitest {
namespace {

pid_t Spawn(std::vector<std::string> args, const posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int RunQuiet(std::vector<std::string> args) {
  using plat::testing::ChildProcess;
  return ChildProcess(std::move(args), false, ChildProcess::Output::Discard).Wait();
}

// A window of another program may close while the tree is walked: its BadWindow is no failure of
// the test (Xlib's default handler would end the test process).
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

::Display* OpenQuietDisplay() {
  ::Display* dpy = XOpenDisplay(nullptr);
  if (dpy) XSetErrorHandler(IgnoreXError);
  return dpy;
}

std::optional<WindowRect> FindIn(::Display* dpy, ::Window w, const std::string& title) {
  ::Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return std::nullopt;
  std::optional<WindowRect> found;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (XFetchName(dpy, children[i], &name) && name) {
      bool match = title == name;
      XFree(name);
      if (match && XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable) {
        int x, y;
        ::Window child;
        XTranslateCoordinates(dpy, children[i], root, 0, 0, &x, &y, &child);
        found = WindowRect{children[i], x, y, a.width, a.height};
      }
    }
    if (!found) found = FindIn(dpy, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

Xvfb::Xvfb() {
  int fds[2];
  if (pipe(fds) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
  // Xvfb must not hold the test's own output: ctest waits for that pipe to close.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_ =
      Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}, &fa);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  std::string num;
  char c;
  while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') num += c;
  close(fds[0]);
  if (pid_ <= 0 || num.empty()) return;
  display_ = ":" + num;
  setenv("DISPLAY", display_.c_str(), 1);
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status;
  waitpid(pid_, &status, 0);
}

std::optional<WindowRect> WaitForWindow(const std::string& title, int timeoutMs) {
  ::Display* dpy = OpenQuietDisplay();
  if (!dpy) return std::nullopt;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::optional<WindowRect> r;
  while (!(r = FindIn(dpy, DefaultRootWindow(dpy), title)) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  XCloseDisplay(dpy);
  return r;
}

std::optional<Image> Capture(const WindowRect& w) {
  ::Display* dpy = OpenQuietDisplay();
  if (!dpy) return std::nullopt;
  XImage* xi = XGetImage(dpy, DefaultRootWindow(dpy), w.x, w.y, w.w, w.h, AllPlanes, ZPixmap);
  std::optional<Image> out;
  if (xi) {
    Image img;
    img.width = w.w;
    img.height = w.h;
    for (int y = 0; y < w.h; ++y) {
      for (int x = 0; x < w.w; ++x) {
        unsigned long p = XGetPixel(xi, x, y);
        img.rgb.push_back(static_cast<uint8_t>((p & xi->red_mask) >> 16));
        img.rgb.push_back(static_cast<uint8_t>((p & xi->green_mask) >> 8));
        img.rgb.push_back(static_cast<uint8_t>(p & xi->blue_mask));
      }
    }
    XDestroyImage(xi);
    out = std::move(img);
  }
  XCloseDisplay(dpy);
  return out;
}

std::optional<Image> CapturePainted(const WindowRect& w, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::optional<Image> last;
  while (std::chrono::steady_clock::now() < end) {
    auto img = Capture(w);
    if (!img) return std::nullopt;
    bool uniform = std::all_of(img->rgb.begin(), img->rgb.end(), [&](uint8_t b) { return b == img->rgb[0]; });
    if (!uniform && last && last->rgb == img->rgb) return img;
    last = std::move(img);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return last;
}

bool ClickAt(int x, int y) {
  return RunQuiet({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}) == 0;
}

bool TypeText(const std::string& utf8) { return RunQuiet({"xdotool", "type", "--delay", "20", utf8}) == 0; }

bool PressKey(const std::string& keysym) { return RunQuiet({"xdotool", "key", keysym}) == 0; }

std::string ArtifactDir() {
  std::string d = QR_ARTIFACT_DIR;
  mkdir(d.c_str(), 0755);
  d += "/ui";
  mkdir(d.c_str(), 0755);
  return d;
}

}  // namespace uitest
