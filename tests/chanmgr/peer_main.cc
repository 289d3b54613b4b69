// A second program for the multi-process tests: a module of its own ("chanmgr_peer") that
// creates, writes, watches or hammers variables as its arguments say, and reports on stdout.
//   peer watch NAME COUNT [own]   subscribe (own: DisableAutoNotify, then write 99 itself),
//                                 print "ready", then "msg <index> <lParam hex>" per message
//   peer create NAME TYPE         create, print "ready <index>", then sleep until killed
//   peer stress SEED              change the table at random for ever (to be killed)
//   peer later NAME               open NAME, print "ready", then on SIGUSR1 try to write it and
//                                 print "wrote" or "refused"
//   peer serve                    a module with a message thread: prints "ready", then "quit"
//                                 on 1025 (and ends), "show" on 1028, "released" once released
//   peer crash                    before any other call, a crash handler reports with
//                                 SetExceptionError: prints "reported", or ends with 3 when
//                                 the report allocated (outside sanitizer builds)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "chanmgr/chanmgr.h"
#include "chanmgr/lock.h"
#include "platform/thread_queue.h"

// A crash may come while the heap's lock is taken: a report that allocates could hang. Outside
// sanitizer builds (they bring their own allocator) an allocation made while g_noHeap is set
// ends the process with 3.
volatile sig_atomic_t g_noHeap = 0;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size) {
  if (g_noHeap) _exit(3);
  return __libc_malloc(size);
}
#endif

namespace {

int WaitFor(const char* name) {
  for (int i = 0; i < 500; ++i) {
    int id = OpenV(name);
    if (id >= 0) return id;
    usleep(10000);
  }
  return -1;
}

int Watch(const char* name, int count, bool own) {
  plat::EnsureMessageQueue();
  int id = WaitFor(name);
  if (id < 0 || !SetVNotify(id, true, nullptr)) return 1;
  if (own) {
    if (!DisableAutoNotify(id, nullptr)) return 1;
    float v = 99;
    SetV(id, &v, true, 0, 0);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (int n = 0; n < count; ++n) {
    plat::Msg m;
    if (plat::GetMessageTimeout(&m, 5000) != static_cast<int>(kMsgChange)) return 2;
    std::printf("msg %llu %llx\n", static_cast<unsigned long long>(m.wParam),
                static_cast<unsigned long long>(m.lParam));
    std::fflush(stdout);
  }
  return 0;
}

int Create(const char* name, int type) {
  int id = CreateV(name, type, false);
  std::printf("ready %d\n", id);
  std::fflush(stdout);
  for (;;) pause();
}

// A text whose two halves must always agree: a torn write shows.
std::string Pattern(unsigned n) {
  std::string half = std::to_string(n);
  while (half.size() < 80) half += std::to_string(n);
  return half + "|" + half;
}

std::mt19937* g_rng;

void MaybeDieMidChange() {
  if ((*g_rng)() % 3000 == 0) std::_Exit(9);  // leaves the lock held, like a kill
}

int Stress(unsigned seed) {
  std::mt19937 rng(seed);
  g_rng = &rng;
  chanmgr::g_midChangeHook = MaybeDieMidChange;
  for (unsigned n = 0;; ++n) {
    std::string name = "S" + std::to_string(rng() % 48);
    int id = SearchV(name.c_str());
    switch (rng() % 9) {
      case 0:
        CreateV(name.c_str(), rng() % 2 ? kTypeText : kTypeNumeric, false);
        break;
      case 1:
        SetV(id, Pattern(n).c_str(), true, 0, 0);
        break;
      case 2:
        DSetVF(id, static_cast<float>(n));
        break;
      case 3:
        RenameV(id, ("S" + std::to_string(rng() % 48)).c_str());
        break;
      case 4:
        RemoveV(id);
        break;
      case 5:
        CloseV(OpenV(name.c_str()), rng() % 2);
        break;
      case 6:
        SetVNotify(id, rng() % 2, nullptr);
        break;
      case 7:
        PostParamsV(id, Pattern(n).c_str());
        break;
      default:
        AcquitParamsV(id);
        break;
    }
  }
}

void ReportCrash(int signal) {
  g_noHeap = 1;
  ExceptionRecord record{signal, 0, "frame 1"};
  SetExceptionError(&record);
  const char line[] = "reported\n";
  ssize_t n = write(1, line, sizeof(line) - 1);
  _exit(n > 0 ? 0 : 1);
}

int Crash() {
  signal(SIGSEGV, ReportCrash);
  raise(SIGSEGV);
  return 1;
}

int Later(const char* name) {
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, nullptr);
  int id = OpenV(name);
  std::printf("ready\n");
  std::fflush(stdout);
  int sig = 0;
  sigwait(&usr1, &sig);
  float v = 1;
  std::printf("%s\n", SetV(id, &v, true, 0, 0) ? "wrote" : "refused");
  return 0;
}

int Serve() {
  plat::EnsureMessageQueue();
  if (!SetIdThreadMsg(plat::GetCurrentThreadId())) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    plat::Msg m;
    int r = plat::GetMessageTimeout(&m, 20);
    if (r == static_cast<int>(kMsgQuit)) {
      std::printf("quit\n");
      return 0;
    }
    if (r == static_cast<int>(kMsgShow)) std::printf("show\n");
    if (TestForFreeMyself()) {
      std::printf("released\n");
      return 0;
    }
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "watch" && argc >= 4) return Watch(argv[2], std::atoi(argv[3]), argc > 4);
  if (cmd == "create" && argc == 4) return Create(argv[2], std::atoi(argv[3]));
  if (cmd == "serve") return Serve();
  if (cmd == "crash") return Crash();
  if (cmd == "later" && argc == 3) return Later(argv[2]);
  if (cmd == "stress" && argc == 3) return Stress(static_cast<unsigned>(std::atoi(argv[2])));
  std::fprintf(
      stderr,
      "usage: chanmgr_peer watch NAME COUNT [own] | create NAME TYPE | stress SEED | serve | crash\n");
  return 2;
}
