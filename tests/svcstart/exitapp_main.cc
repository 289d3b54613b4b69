// A program for the service starter's tests: each start maps one window titled "Exitapp <n>"
// (n counts the starts in COUNTER_FILE), appends "<n> <start ms> <end ms>" to COUNTER_FILE.log
// once it is done, and ends with the n-th of the given exit codes (the last one again after).
// With --child the window belongs to a child process that it waits for, as a launcher's would.
//   svc_exitapp [--child] COUNTER_FILE CODE...
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Maps the window, keeps it up for a moment, takes it away.
void ShowWindow(const std::string& title) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 40, 40, 200, 50, 1, 0, 0xE0E0FF);
  XStoreName(d, w, title.c_str());
  long pid = getpid();
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  XMapWindow(d, w);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  XCloseDisplay(d);
}

}  // namespace

int main(int argc, char** argv) {
  int a = 1;
  bool child = argc > 1 && !std::strcmp(argv[1], "--child");
  if (child) ++a;
  if (argc - a < 2) {
    std::fprintf(stderr, "usage: svc_exitapp [--child] COUNTER_FILE CODE...\n");
    return 2;
  }
  std::string counter = argv[a];
  int n = 0;
  std::ifstream(counter) >> n;
  std::ofstream(counter, std::ios::trunc) << n + 1;
  int codes = argc - a - 1;
  int code = std::atoi(argv[a + 1 + (n < codes ? n : codes - 1)]);
  long long start = NowMs();
  std::string title = "Exitapp " + std::to_string(n);
  if (child) {
    pid_t p = fork();
    if (p == 0) {
      ShowWindow(title);
      _exit(0);
    }
    waitpid(p, nullptr, 0);
  } else {
    ShowWindow(title);
  }
  std::ofstream(counter + ".log", std::ios::app) << n << " " << start << " " << NowMs() << "\n";
  return code;
}
