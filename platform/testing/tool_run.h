// A program with windows that a test runs to its end as a user starts it from a shell: this
// process's environment but for the window settings, headless windows (or FLTK on $DISPLAY)
// written to a log and answered from a script, its standard output to a file or a terminal,
// and the file size limit a test sets.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat::testing {

struct ToolRun {
  std::vector<std::string> args;  // after the program
  const char* answers = nullptr;  // QR_UI_ANSWERS, unset when null
  uint64_t fileSizeLimit = 0;     // RLIMIT_FSIZE when not 0
  bool ignoreFileSizeSignal = false;
  std::string terminal;      // a terminal for the standard output instead of the file
  bool realWindows = false;  // FLTK on $DISPLAY instead of headless
};

// Starts program (a path) as o says, its windows logged to uiLog (QR_UI_LOG), its standard
// output into outFile (made anew), in workingDir (empty: this process's). Its pid.
pid_t StartTool(const std::string& program, const ToolRun& o, const std::string& uiLog,
                const std::string& outFile, const std::string& workingDir = "");
// The exit code (128 + signal); -1 after timeoutMs, the program killed.
int WaitTool(pid_t pid, int timeoutMs = 60000);

}  // namespace plat::testing
