// A stand-in for an outside program (dashboard, curve viewer, program editor, file explorer,
// internet interface, remote update), chosen by the name it is started under. It maps one
// window titled as the real program's, appends what happens to the file $QR_STANDIN_LOG (one
// line each, fields separated by tabs):
//   start <name> <pid> <current folder> <arguments...>
//   focus <name> <pid>        the window got the input focus
//   closed <name> <pid>       the window was asked to close (it then ends)
// and ends when its window closes, when the program that started it ends, on SIGTERM, or after
// 10 minutes. Without a display it only writes the start line and waits.
//
// Titles: dashpan the text of the file "standin.title" beside its program file when there is
// one, else the value of its "/connect=" argument, else "Dashpan"; qrl2-nets-network
// "Internet Interface - <first argument>"; explorer "Explorer - <first argument>";
// Remote_Refresh "Remote Refresh - <first argument>"; trendview "Trendview"; progedit "Progedit".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kLifeSeconds = 600;
std::string gName;

void Log(const std::string& line) {
  const char* path = std::getenv("QR_STANDIN_LOG");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

std::string Event(const char* what) { return std::string(what) + "\t" + gName + "\t" + std::to_string(getpid()); }

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Title(const std::string& programPath, const std::vector<std::string>& args) {
  std::string first = args.empty() ? "" : args[0];
  if (gName == "dashpan") {
    std::string dir = programPath.substr(0, programPath.find_last_of('/') + 1);
    std::ifstream f(dir + "standin.title");
    std::string t;
    if (f && std::getline(f, t) && !t.empty()) return t;
    for (const std::string& a : args)
      if (a.rfind("/connect=", 0) == 0) return a.substr(9);
    return "Dashpan";
  }
  if (gName == "qrl2-nets-network") return "Internet Interface - " + first;
  if (gName == "explorer") return "Explorer - " + first;
  if (gName == "remote_refresh") return "Remote Refresh - " + first;
  if (gName == "trendview") return "Trendview";
  if (gName == "progedit") return "Progedit";
  return gName;
}

int Run(const std::string& title) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    sleep(kLifeSeconds);
    return 0;
  }
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 240, 60, 1, 0, 0xFFFFFF);
  XStoreName(d, w, title.c_str());
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  long pid = getpid();
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, w, &del, 1);
  XSelectInput(d, w, FocusChangeMask | StructureNotifyMask);
  XMapWindow(d, w);
  XFlush(d);
  time_t end = std::time(nullptr) + kLifeSeconds;
  while (std::time(nullptr) < end) {
    if (!XPending(d)) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 500);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == FocusIn) Log(Event("focus"));
    if (e.type == ClientMessage && Atom(e.xclient.data.l[0]) == del) {
      Log(Event("closed"));
      break;
    }
  }
  XCloseDisplay(d);
  return 0;
}

}  // namespace

constexpr char kUsage[] =
    "Usage: %s [ARGUMENTS...]\n"
    "A stand-in for an outside program that the supervisor starts (dashpan, trendview, progedit,\n"
    "explorer, qrl2-nets-network, Remote_Refresh: the name it is started under chooses which).\n"
    "It maps one window titled as the real program's on $DISPLAY, appends its start line (with\n"
    "its arguments), focus and close events to $QR_STANDIN_LOG, and ends when its window closes,\n"
    "when the program that started it ends, on SIGTERM or after 10 minutes.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(kUsage, argv[0]);
    return 0;
  }
  // A stand-in never outlives the program that started it (a test's supervisor that is killed).
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) return 0;
  std::string path = argv[0];
  gName = Lower(path.substr(path.find_last_of('/') + 1));
  if (gName.size() > 4 && gName.compare(gName.size() - 4, 4, ".exe") == 0) gName.resize(gName.size() - 4);
  std::vector<std::string> args(argv + 1, argv + argc);
  char cwd[4096] = "";
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  std::ostringstream start;
  start << "start\t" << gName << "\t" << getpid() << "\t" << cwd;
  for (const std::string& a : args) start << "\t" << a;
  Log(start.str());
  return Run(Title(path, args));
}
