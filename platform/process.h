// Processes started from Windows command lines, and the running program's own file name.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace plat {

// The exit code a process reports while it runs (STILL_ACTIVE); Linux exit codes stop at 255.
constexpr int kStillActive = 259;

// Splits a command line as CommandLineToArgvW does. The first word is the program: it ends at
// the next blank, or, when it starts with '"', at the next '"', backslashes being plain
// characters there. In the other words blanks (space, tab) separate words outside quotes;
// 2n backslashes before '"' give n backslashes and the quote opens or closes quoting; 2n+1
// backslashes before '"' give n backslashes and a literal '"'; other backslashes are plain;
// inside quotes, "" gives a literal '"' and ends the quoted part (""" gives one '"' and quoting
// goes on).
std::vector<std::string> CommandLineToArgv(std::string_view commandLine);

// A started process. Closing the handle (destruction) neither waits for nor ends the process;
// it is reaped in the background when it ends, so that no zombie stays behind.
class Process {
 public:
  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  bool Valid() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Waits until the process ends or timeoutMs passes (kInfinite: no limit). true when it ended.
  bool Wait(uint32_t timeoutMs);
  bool StillRunning();
  // kStillActive while it runs; its exit status once ended (128 + n when signal n ended it).
  int ExitCode();
  // Ends the process at once (SIGKILL) and reaps it. false when it had already ended.
  bool Kill();

 private:
  friend Process StartProcess(std::string_view, std::string_view, bool);
  void Close();
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int exitCode_ = kStillActive;
};

// Starts a program from a Windows command line, never through a shell: the words of
// CommandLineToArgv become argv; the environment is inherited; workingDir (empty: the current
// folder) is the new process's current folder. The program (first word, path rule of files.h)
// is taken as written when it holds a '/', else looked for in the program's own folder, the
// current folder, then $PATH; where the exact name is missing, the name without a trailing
// ".exe" and then a match without case in the same folder are tried, so "Data\dashpan.exe"
// starts Data/Dashpan. An unquoted program path that holds blanks is tried piece by piece, as
// Windows does ("C:\Program Files\Q\dashpan.exe /w": "C:\Program", then the whole path).
// File descriptors beyond 0-2 are passed on only with inheritHandles.
// An invalid Process when the program cannot be started.
Process StartProcess(std::string_view commandLine, std::string_view workingDir = {},
                     bool inheritHandles = false);

// The running program's file (/proc/self/exe), its folder with a trailing '/', and its base
// name without folder and extension.
const std::string& ModuleFileName();
std::string ModuleDirectory();
std::string ModuleBaseName();

// Replaces the running program by a fresh start of its own file with these arguments (args[0]
// included): same process id, the descriptors not marked close-on-exec (such as a listening
// socket handed down on standard input) stay open. Returns only when that failed.
void RestartProgram(const std::vector<std::string>& args);

// ---- Other processes of this machine ----

int CurrentProcessId();

// The start time of process pid (clock ticks since boot): with the pid it names one process even
// once the pid is taken again. 0 when the process does not run (or has ended and waits to be
// reaped); nothing when it cannot be told (no /proc to look at, no descriptor left).
std::optional<uint64_t> ProcessStartTime(int pid);

// false only when the process is known to have ended (a process of another user runs).
bool ProcessMayRun(int pid);
// true when pid runs and is ours to signal: not another user's process that took the pid.
bool OwnProcessRuns(int pid);

// false only when thread tid of process pid is known to have ended.
bool ThreadMayRun(int pid, uint32_t tid);

// Runs fn in the child of every later fork() of this process, before fork returns there.
void OnForkInChild(void (*fn)());

// Async-signal-safe writes for reports from a crash handler: appends the bytes to the file
// (made owner-only when missing), and writes them on standard error.
void AppendToFileRaw(const char* path, const char* data, size_t size);
void WriteToStderrRaw(const char* data, size_t size);
// Reads one line of standard input (its CR LF or LF taken off); from a terminal with "prompt" on
// standard error and the typing not echoed, for passwords. false at the end of the input.
bool ReadSecretLine(const char* prompt, std::string* line);

// True when the standard output is a terminal (a user watches it).
bool StandardOutputIsTerminal();

// The stop requests a program run from a terminal or a service manager gets (Ctrl-C, SIGTERM,
// SIGHUP), taken as a state it waits on instead of a handler. Make it before any thread
// starts: from then on those signals reach no thread of the process but through Wait.
class StopRequests {
 public:
  StopRequests();
  // true when a stop came within timeoutMs.
  bool Wait(uint32_t timeoutMs);
};

// Ends the process at once from any thread, without running destructors or exit handlers (other
// threads may be inside any call): standard streams flushed, the message queues of its threads
// removed (they would stay until another process of the instance swept them), exit code `code`.
[[noreturn]] void ExitProcess(int code);

}  // namespace plat
