#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <cstdlib>
#include <string>

#include "svcstart/system_services.h"
#include "ui/headless.h"

namespace svcstart {
namespace {

// X errors (a window that went away between two calls) must not end the service: they are
// ignored while our own calls run, the dialog layer's handler is put back after.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class QuietErrors {
 public:
  explicit QuietErrors(Display* d) : d_(d), old_(XSetErrorHandler(IgnoreXError)) {}
  ~QuietErrors() {
    XSync(d_, False);
    XSetErrorHandler(old_);
  }

 private:
  Display* d_;
  XErrorHandler old_;
};

std::string DisplayName() {
  const char* d = std::getenv("DISPLAY");
  return d ? d : "";
}

}  // namespace

struct XDisplay::State {
  Display* dpy = nullptr;
  Window kept = 0;
};

XDisplay::XDisplay() : s_(std::make_unique<State>()) {}
XDisplay::~XDisplay() {
  if (s_->dpy) XCloseDisplay(s_->dpy);
}

bool XDisplay::Configured() { return !DisplayName().empty(); }

std::optional<CallFailure> XDisplay::Prepare() {
  if (!Configured()) return std::nullopt;
  // The dialog layer sets Xlib up for threads: that comes before any other connection.
  bool windows = ui::ActiveBackend() == ui::BackendKind::Fltk;
  s_->dpy = XOpenDisplay(nullptr);
  if (!s_->dpy) return CallFailure{"OpenDesktop", "Cannot open the display " + DisplayName() + "."};
  Display* d = s_->dpy;
  {
    QuietErrors quiet(d);
    XSetScreenSaver(d, 0, 0, DontPreferBlanking, DefaultExposures);
    int event = 0, error = 0;
    if (DPMSQueryExtension(d, &event, &error)) DPMSDisable(d);
    int revert = 0;
    XGetInputFocus(d, &s_->kept, &revert);
  }
  if (!windows)
    return CallFailure{"SetThreadDesktop",
                       "The windows cannot be shown on the display " + DisplayName() + "."};
  QuietErrors quiet(d);
  XForceScreenSaver(d, ScreenSaverReset);
  int event = 0, error = 0;
  if (DPMSQueryExtension(d, &event, &error)) DPMSForceLevel(d, DPMSModeOn);
  return std::nullopt;
}

void XDisplay::Restore() {
  Display* d = s_->dpy;
  if (!d || s_->kept == None || s_->kept == PointerRoot) return;
  QuietErrors quiet(d);
  XWindowAttributes a;
  if (XGetWindowAttributes(d, s_->kept, &a) && a.map_state == IsViewable)
    XSetInputFocus(d, s_->kept, RevertToPointerRoot, CurrentTime);
}

uint64_t XDisplay::TopWindow() {
  Display* d = s_->dpy;
  if (!d) return 0;
  QuietErrors quiet(d);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  uint64_t top = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
  // Children come bottom first: the last mapped one is in front.
  for (unsigned i = n; i-- > 0 && !top;) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && !a.override_redirect)
      top = children[i];
  }
  if (children) XFree(children);
  return top;
}

}  // namespace svcstart
