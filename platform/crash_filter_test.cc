#include "platform/crash_filter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace plat {
namespace {

int gRecordFd = -1;

// What a real callback does: format the record without allocating and write it out.
void WriteRecord(const CrashRecord& r) {
  char buf[8192];
  size_t n = FormatCrashRecord(r, buf, sizeof buf);
  [[maybe_unused]] ssize_t w = write(gRecordFd, buf, n);
}

volatile int gZero = 0;
volatile uintptr_t gBadAddress = 0x10;

[[gnu::noinline]] void BadWrite() { *reinterpret_cast<volatile int*>(gBadAddress) = 1; }
[[gnu::noinline]] void DivideByZero() { gZero = 10 / gZero; }
[[gnu::noinline]] void IllegalInstruction() { __builtin_trap(); }
[[gnu::noinline]] void Abort() { std::abort(); }
[[gnu::noinline]] void Throw() { throw std::runtime_error("settings lost"); }
// The test framework would catch the exception: noexcept makes it reach std::terminate.
void Uncaught() noexcept { Throw(); }
[[gnu::noinline]] int Recurse(int n) {
  volatile char pad[1024];
  pad[0] = static_cast<char>(n);
  return gZero == 0 ? Recurse(n + 1) + pad[0] : 0;
}
void Overflow() { Recurse(0); }

// Touching a mapping past the end of an empty file raises SIGBUS.
void BeyondFileEnd() {
  FILE* f = tmpfile();
  auto* p = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(f), 0));
  (void)p[0];
}

struct Outcome {
  int exitCode = -1;
  std::string record;
};

// Runs crash() in a child with the filter installed; gives its exit code and its record. A
// child still there after 20 s is ended by its alarm.
Outcome CrashInChild(void (*crash)(), CrashCallback callback = WriteRecord) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    gRecordFd = fds[1];
    alarm(20);
    InstallCrashFilter(callback);
    crash();
    _exit(0);
  }
  close(fds[1]);
  Outcome o;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) o.record.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return o;
}

TEST(CrashFilterTest, EachCrashGivesItsRecordAndExitCode) {
  struct Case {
    const char* what;
    void (*crash)();
    int signal;
    const char* recordStart;
  } cases[] = {
      {"bad write", BadWrite, SIGSEGV, "segmentation fault (signal 11) at 0x10\n"},
      {"stack overflow", Overflow, SIGSEGV, "segmentation fault (signal 11) at 0x"},
      {"bus error", BeyondFileEnd, SIGBUS, "bus error (signal 7) at 0x"},
      {"division by zero", DivideByZero, SIGFPE, "arithmetic exception (signal 8) at 0x"},
      {"illegal instruction", IllegalInstruction, SIGILL, "illegal instruction (signal 4) at 0x"},
      {"abort", Abort, SIGABRT, "abort (signal 6) at 0x0\n"},  // sent, not a fault: no address
      {"uncaught exception", Uncaught, SIGABRT, "std::terminate: settings lost (signal 6) at 0x0\n"},
  };
  for (const auto& c : cases) {
    Outcome o = CrashInChild(c.crash);
    EXPECT_EQ(o.exitCode, 128 + c.signal) << c.what;
    EXPECT_EQ(o.record.rfind(c.recordStart, 0), 0u) << c.what << ": " << o.record;
    // The backtrace names this program's frames.
    EXPECT_NE(o.record.find("platform_tests"), std::string::npos) << c.what << ": " << o.record;
  }
}

// A callback that crashes in turn must not leave the process hanging in its own report.
void WriteRecordThenAbort(const CrashRecord& r) {
  WriteRecord(r);
  std::abort();
}

TEST(CrashFilterTest, ACrashInsideTheCallbackStillEndsTheProcess) {
  Outcome o = CrashInChild(BadWrite, WriteRecordThenAbort);
  EXPECT_EQ(o.exitCode, 128 + SIGSEGV) << "-14: it hung until its alarm";
  EXPECT_EQ(o.record.rfind("segmentation fault (signal 11)", 0), 0u) << o.record;
}

TEST(CrashFilterTest, FormatCutsToTheBuffer) {
  CrashRecord r;
  r.signal = 11;
  r.faultAddress = 0xdead;
  r.reason = "segmentation fault";
  r.backtrace = "frame\n";
  char buf[64];
  EXPECT_EQ(std::string(buf, FormatCrashRecord(r, buf, sizeof buf)),
            "segmentation fault (signal 11) at 0xdead\nframe\n");
  char small[8];
  EXPECT_EQ(FormatCrashRecord(r, small, sizeof small), 7u);
  EXPECT_STREQ(small, "segment");
}

}  // namespace
}  // namespace plat
