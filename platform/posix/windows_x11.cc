#include "platform/windows_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/codepage.h"
#include "platform/posix/instance_shm.h"

namespace plat {
namespace {

// libX11 is loaded at run time so that programs without windows never need it.
struct XLib {
  bool ok = false;
#define QR_X(name) decltype(&::name) name = nullptr;
  QR_X(XOpenDisplay)
  QR_X(XCloseDisplay) QR_X(XInternAtom) QR_X(XGetWindowProperty) QR_X(XFree) QR_X(XQueryTree) QR_X(XSendEvent)
      QR_X(XSync) QR_X(XMapRaised) QR_X(XRaiseWindow) QR_X(XSetInputFocus) QR_X(XGetWindowAttributes)
          QR_X(XSetErrorHandler) QR_X(XFetchName)
#undef QR_X
};

const XLib& X() {
  static XLib lib = [] {
    XLib l;
    void* h = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!h) return l;
    bool all = true;
#define QR_X(name) all = all && (l.name = reinterpret_cast<decltype(l.name)>(dlsym(h, #name)));
    QR_X(XOpenDisplay)
    QR_X(XCloseDisplay) QR_X(XInternAtom) QR_X(XGetWindowProperty) QR_X(XFree) QR_X(XQueryTree)
        QR_X(XSendEvent) QR_X(XSync) QR_X(XMapRaised) QR_X(XRaiseWindow) QR_X(XSetInputFocus)
            QR_X(XGetWindowAttributes) QR_X(XSetErrorHandler) QR_X(XFetchName)
#undef QR_X
                l.ok = all;
    return l;
  }();
  return lib;
}

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// One connection per call: windows of other programs may vanish at any moment, so errors on
// them are ignored while the call runs (and the previous handler is put back).
class Session {
 public:
  Session() {
    const char* d = std::getenv("DISPLAY");
    if (!X().ok || !d || !*d) return;
    lock_ = std::unique_lock<std::mutex>(Mutex());
    dpy_ = X().XOpenDisplay(nullptr);
    if (dpy_) old_ = X().XSetErrorHandler(IgnoreError);
  }
  ~Session() {
    if (!dpy_) return;
    X().XSync(dpy_, False);
    X().XSetErrorHandler(old_);
    X().XCloseDisplay(dpy_);
  }
  Display* dpy() const { return dpy_; }
  Window Root() const { return DefaultRootWindow(dpy_); }
  Atom A(const char* name) const { return X().XInternAtom(dpy_, name, False); }

  // The property's items (32-bit formats come as longs), empty when absent.
  std::vector<unsigned long> Longs(Window w, const char* prop, Atom type) const {
    std::vector<unsigned long> out;
    Atom actual = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (X().XGetWindowProperty(dpy_, w, A(prop), 0, 65536, False, type, &actual, &format, &n, &after,
                               &data) == Success &&
        data) {
      if (format == 32) {
        auto* v = reinterpret_cast<unsigned long*>(data);
        out.assign(v, v + n);
      }
      X().XFree(data);
    }
    return out;
  }
  std::string Text(Window w, const char* prop, Atom type) const {
    std::string out;
    Atom actual = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (X().XGetWindowProperty(dpy_, w, A(prop), 0, 4096, False, type, &actual, &format, &n, &after, &data) ==
            Success &&
        data) {
      if (format == 8) out.assign(reinterpret_cast<char*>(data), n);
      X().XFree(data);
    }
    return out;
  }
  void SendClientMessage(Window w, Atom type, long d0, long d1 = 0) const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = d0;
    e.xclient.data.l[1] = d1;
    X().XSendEvent(dpy_, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }
  bool HasWindowManager() const { return !Longs(Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty(); }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  std::unique_lock<std::mutex> lock_;
  Display* dpy_ = nullptr;
  int (*old_)(Display*, XErrorEvent*) = nullptr;
};

std::string TitleOf(const Session& s, Window w) {
  std::string utf8 = s.Text(w, "_NET_WM_NAME", s.A("UTF8_STRING"));
  if (!utf8.empty()) return Utf8ToCp1252(utf8);
  char* name = nullptr;
  std::string out;
  if (X().XFetchName(s.dpy(), w, &name) && name) {
    out = name;
    X().XFree(name);
  }
  return out;
}

std::vector<Window> Candidates(const Session& s) {
  std::vector<Window> out;
  for (unsigned long w : s.Longs(s.Root(), "_NET_CLIENT_LIST", XA_WINDOW)) out.push_back(w);
  if (!out.empty()) return out;
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (X().XQueryTree(s.dpy(), s.Root(), &root, &parent, &kids, &n) && kids) {
    out.assign(kids, kids + n);
    X().XFree(kids);
  }
  return out;
}

std::vector<TopWindow> List(const Session& s) {
  std::vector<TopWindow> out;
  if (!s.dpy()) return out;
  Atom hidden = s.A("_NET_WM_STATE_HIDDEN");
  for (Window w : Candidates(s)) {
    TopWindow t;
    t.id = w;
    t.title = TitleOf(s, w);
    if (t.title.empty()) continue;
    auto pid = s.Longs(w, "_NET_WM_PID", XA_CARDINAL);
    t.pid = pid.empty() ? 0 : pid_t(pid[0]);
    XWindowAttributes a{};
    bool mapped = X().XGetWindowAttributes(s.dpy(), w, &a) && a.map_state == IsViewable;
    auto wmState = s.Longs(w, "WM_STATE", s.A("WM_STATE"));
    bool iconic = !wmState.empty() && wmState[0] == IconicState;
    for (unsigned long st : s.Longs(w, "_NET_WM_STATE", XA_ATOM)) iconic = iconic || st == hidden;
    t.minimized = iconic;
    t.visible = mapped || iconic;
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace

std::vector<TopWindow> ListTopWindows() {
  Session s;
  return List(s);
}

bool RestoreWindow(WindowId w) {
  Session s;
  if (!s.dpy()) return false;
  X().XMapRaised(s.dpy(), Window(w));
  return true;
}

bool ActivateWindow(WindowId w) {
  Session s;
  if (!s.dpy()) return false;
  if (s.HasWindowManager())
    s.SendClientMessage(Window(w), s.A("_NET_ACTIVE_WINDOW"), 2 /* from a pager */, CurrentTime);
  else
    X().XSetInputFocus(s.dpy(), Window(w), RevertToParent, CurrentTime);
  return true;
}

bool ForegroundWindow(WindowId w) {
  {
    Session s;
    if (!s.dpy()) return false;
    X().XRaiseWindow(s.dpy(), Window(w));
  }
  return ActivateWindow(w);
}

bool CloseWindow(WindowId w) {
  Session s;
  if (!s.dpy()) return false;
  Atom del = s.A("WM_DELETE_WINDOW");
  bool takes = false;
  for (unsigned long p : s.Longs(Window(w), "WM_PROTOCOLS", XA_ATOM)) takes = takes || p == del;
  if (!takes) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = Window(w);
  e.xclient.message_type = s.A("WM_PROTOCOLS");
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(del);
  e.xclient.data.l[1] = CurrentTime;
  X().XSendEvent(s.dpy(), Window(w), False, NoEventMask, &e);
  return true;
}

bool WaitForInputIdle(pid_t pid, uint32_t timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    {
      Session s;
      if (!s.dpy()) return false;
      for (const TopWindow& t : List(s))
        if (t.pid == pid) return true;
    }
    // A process that ended (or is a zombie waiting to be reaped) will never map a window.
    if (posix::ProcessStartTime(pid) == 0 || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace plat
