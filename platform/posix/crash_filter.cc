#include "platform/crash_filter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <string>

namespace plat {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kAltStackSize = 64 * 1024;

std::atomic<CrashCallback> gCallback{nullptr};
std::atomic<pid_t> gReporter{0};  // the thread reporting a crash
std::atomic<int> gFirstSignal{0};
int gPipe[2] = {-1, -1};  // backtrace_symbols_fd writes here; the handler reads it back
char gBacktrace[16384];
char gReason[512];
// The calling thread's alternate stack; given back when the thread ends, so that threads that
// come and go do not leak their stacks.
struct AltStack {
  void* mem = nullptr;
  ~AltStack() {
    if (!mem) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(mem, kAltStackSize);
  }
};
thread_local AltStack tAltStack;

const char* SignalReason(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "segmentation fault";
    case SIGBUS:
      return "bus error";
    case SIGFPE:
      return "arithmetic exception";
    case SIGILL:
      return "illegal instruction";
    case SIGABRT:
      return "abort";
    default:
      return "signal";
  }
}

// Collects the backtrace text through the pipe: no allocation, no locks.
const char* CollectBacktrace() {
  void* frames[64];
  int n = backtrace(frames, 64);
  size_t len = 0;
  if (gPipe[1] >= 0) {
    backtrace_symbols_fd(frames, n, gPipe[1]);
    ssize_t r;
    while (len < sizeof gBacktrace - 1 &&
           (r = read(gPipe[0], gBacktrace + len, sizeof gBacktrace - 1 - len)) > 0)
      len += static_cast<size_t>(r);
  }
  gBacktrace[len] = '\0';
  return gBacktrace;
}

[[noreturn]] void Report(int sig, int code, uintptr_t address, const char* reason) {
  pid_t self = gettid();
  pid_t none = 0;
  if (!gReporter.compare_exchange_strong(none, self)) {
    // The reporting thread crashed again in its own report: end with the first crash's code.
    if (none == self) _exit(128 + gFirstSignal.load());
    // Another thread is reporting its crash and will end the process.
    for (;;) pause();
  }
  gFirstSignal = sig;
  CrashRecord r;
  r.signal = sig;
  r.code = code;
  r.faultAddress = address;
  r.reason = reason;
  r.backtrace = CollectBacktrace();
  if (CrashCallback cb = gCallback.load()) cb(r);
  _exit(128 + sig);
}

void OnSignal(int sig, siginfo_t* info, void*) {
  // si_addr means something only for a fault the kernel raised (si_code > 0); a signal sent by
  // kill or abort carries the sender's pid in that place.
  bool fault = info && info->si_code > 0;
  Report(sig, info ? info->si_code : 0, fault ? reinterpret_cast<uintptr_t>(info->si_addr) : 0,
         SignalReason(sig));
}

void OnTerminate() {
  std::string reason = "std::terminate";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      reason += std::string(": ") + ex.what();
    } catch (...) {
      reason += ": unknown exception";
    }
  }
  std::strncpy(gReason, reason.c_str(), sizeof gReason - 1);
  Report(SIGABRT, 0, 0, gReason);
}

size_t Append(char* buf, size_t size, size_t len, const char* s) {
  while (*s && len + 1 < size) buf[len++] = *s++;
  return len;
}

size_t AppendNumber(char* buf, size_t size, size_t len, uintptr_t v, unsigned base) {
  char digits[32];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[v % base];
    v /= base;
  } while (v);
  while (n > 0 && len + 1 < size) buf[len++] = digits[--n];
  return len;
}

}  // namespace

bool PrepareThreadForCrashFilter() {
  if (tAltStack.mem) return true;
  void* mem = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return false;
  stack_t ss{};
  ss.ss_sp = mem;
  ss.ss_size = kAltStackSize;
  if (sigaltstack(&ss, nullptr) != 0) {
    munmap(mem, kAltStackSize);
    return false;
  }
  tAltStack.mem = mem;
  return true;
}

bool InstallCrashFilter(CrashCallback callback) {
  gCallback = callback;
  if (gPipe[0] < 0 && pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;
  // The first backtrace() loads the unwinder; do it now, not in signal context.
  void* warm[1];
  backtrace(warm, 1);
  bool ok = PrepareThreadForCrashFilter();
  struct sigaction sa {};
  sa.sa_sigaction = OnSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) sigaddset(&sa.sa_mask, s);
  for (int s : kSignals) ok = sigaction(s, &sa, nullptr) == 0 && ok;
  std::set_terminate(OnTerminate);
  return ok;
}

size_t FormatCrashRecord(const CrashRecord& r, char* buf, size_t size) {
  if (size == 0) return 0;
  size_t len = Append(buf, size, 0, r.reason);
  len = Append(buf, size, len, " (signal ");
  len = AppendNumber(buf, size, len, static_cast<uintptr_t>(r.signal), 10);
  len = Append(buf, size, len, ") at 0x");
  len = AppendNumber(buf, size, len, r.faultAddress, 16);
  len = Append(buf, size, len, "\n");
  len = Append(buf, size, len, r.backtrace);
  buf[len] = '\0';
  return len;
}

}  // namespace plat
