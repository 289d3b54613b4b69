// What the supervisor does on the desktop: other programs' top-level windows and the processes
// it starts. The real one works on X11 and starts argv processes; tests give a fake.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/windows_x11.h"

namespace supervisor {

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual std::vector<plat::TopWindow> Windows() = 0;
  virtual void Restore(plat::WindowId w) = 0;
  virtual void Activate(plat::WindowId w) = 0;
  virtual void Foreground(plat::WindowId w) = 0;
  virtual void Close(plat::WindowId w) = 0;

  // A started process, or pid 0 when it could not be started.
  struct Started {
    int pid = 0;
    std::shared_ptr<void> handle;  // keeps the process handle (reaped when it ends)
  };
  // Starts a Windows command line as argv, never through a shell; workingDir empty: ours.
  virtual Started Start(const std::string& commandLine, const std::string& workingDir) = 0;
  virtual bool WaitIdle(int pid, uint32_t timeoutMs) = 0;
  virtual bool StillRunning(const Started& p) = 0;
};

std::unique_ptr<Desktop> RealDesktop();

// Makes the program's own folder the current directory (the programs started by path are
// found there).
void EnterProgramDirectory();

}  // namespace supervisor
