// The driver skeleton: a driver program is its Driver (driver.h) and one line of main,
//   int main(int argc, char** argv) { return drv::DriverMain(TheDriver(), argc, argv); }
//
// DriverMain registers the process as a module of the variable manager, opens the device through
// the hooks, publishes the module variable (the program's name, cut to 22 characters, plus the
// session suffix, holding the parameter string), registers the channels and then runs one cycle
// per signal of event 500. A message thread handles 1025 (quit: CloseDevice, exit code 0), 1026
// (change of a notified channel) and 1028 (ShowDriverWindow); a watchdog thread, while
// watchdogEnabled, ends the process with exit code 1 after "Driver Timing error" when no cycle
// came for more than 6000 ms. A released module (TestForFreeMyself, tested every cycle unless
// moduleFlags has the value-2 bit) calls CloseDevice and ends with exit code 0. A crash is
// reported with SetExceptionError and ends the process with 128 + the signal number. Every
// start-up failure, and a failing wait on the cycle event, ends with exit code 1.
#pragma once

#include "drivercore/driver.h"

namespace drv {

// The process exit code. Ends that come after the helper threads started end the process
// from within (the threads are never joined), so DriverMain then does not return.
int DriverMain(Driver& driver, int argc, char** argv);

// The pieces shared with drivers that have a skeleton of their own:

// The first argument asks for the usage (--help, -h or /?).
bool AsksForHelp(int argc, char** argv);

// The session index the variable manager gave this module at registration: the smallest one no
// running module of the same name holds (0 for the first instance, 1 for a second one ...).
int ComputeSessionIndex();

// Installs the crash filter that reports through SetExceptionError.
bool InstallDriverCrashFilter();

// Ends the process at once with this exit code (standard output flushed), from any thread.
[[noreturn]] void EndProcess(int code);

}  // namespace drv
