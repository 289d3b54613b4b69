// Processes that web tests start (lighttpd, chromium): argv as given, no shell, output into a
// file, in a process group of their own so that ending one also ends what it started.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace webgate_testing {

class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts argv[0] (an absolute path) with stdout and stderr appended to outputFile, in
  // workingDir (empty: this process's folder); extraEnv entries ("NAME=value") are added to this
  // process's environment.
  ChildProcess(const std::vector<std::string>& argv, const std::string& outputFile,
               const std::vector<std::string>& extraEnv = {}, const std::string& workingDir = {});
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  bool Started() const { return pid_ > 0; }
  bool Running();
  // Waits up to timeoutMs for the end; its wait status, or -1 when it still runs.
  int Wait(int timeoutMs);
  // SIGTERM to the group, then SIGKILL after graceMs; reaps the process.
  void Stop(int graceMs = 2000);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// The first executable of these names found on PATH (then /usr/sbin, /usr/bin), or "".
std::string FindProgram(const std::vector<std::string>& names);

}  // namespace webgate_testing
