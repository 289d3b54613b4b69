// The unhandled-exception filter: a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, or
// std::terminate) is handed to a callback as a record, and the process then ends with exit
// code 128 + the signal number (std::terminate counts as SIGABRT).
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

struct CrashRecord {
  int signal = 0;
  int code = 0;                // the signal's si_code
  uintptr_t faultAddress = 0;  // si_addr: the bad address, or the faulting instruction
  const char* reason = "";     // "segmentation fault", "std::terminate: <what()>", ...
  const char* backtrace = "";  // one frame a line, as backtrace_symbols_fd writes them
};

// The callback runs in the crashing thread, in signal context on an alternate stack: it may
// only make async-signal-safe calls (write, the shared-memory table, FormatCrashRecord).
using CrashCallback = void (*)(const CrashRecord& record);

// Installs the handlers (replacing earlier ones) and gives the calling thread an alternate
// stack, so that a stack overflow is reported too. false when a handler could not be set.
bool InstallCrashFilter(CrashCallback callback);

// Gives the calling thread an alternate stack of its own; a thread without one still gets its
// crashes reported, except a stack overflow, which then ends the process without a record.
bool PrepareThreadForCrashFilter();

// Writes "<reason> (signal N) at 0x...\n" and the backtrace into buf, cut to size and always
// NUL-terminated; gives the length written. Async-signal-safe.
size_t FormatCrashRecord(const CrashRecord& record, char* buf, size_t size);

}  // namespace plat
