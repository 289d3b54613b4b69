// Driver programs that a test runs as real processes on its private variable manager: each
// started with one argument, found loaded in the table, its exit code; all killed at the end
// (KillAll in a fixture's TearDown, the destructor otherwise).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chanmgr/testing/loaded_module.h"
#include "platform/process.h"

namespace drvtest {

class DriverProcesses {
 public:
  DriverProcesses() = default;
  DriverProcesses(const DriverProcesses&) = delete;
  DriverProcesses& operator=(const DriverProcesses&) = delete;
  ~DriverProcesses() { KillAll(); }
  // Before what the drivers use goes (a fixture's TearDown, ahead of a derived fixture's display).
  void KillAll() {
    for (auto& p : processes_) p.Kill();
  }

  // Starts program (a path) with argument (none when empty); gives its index.
  size_t Start(const std::string& program, const std::string& argument = "") {
    std::string cmd = "\"" + program + "\"";
    if (!argument.empty()) cmd += " \"" + argument + "\"";
    processes_.push_back(plat::StartProcess(cmd));
    EXPECT_TRUE(processes_.back().Valid()) << cmd;
    return processes_.size() - 1;
  }
  // The module id of driver n once it is loaded, or -1 (at once when it ended).
  int LoadedModule(size_t n, int timeoutMs = 10000) {
    return chanmgr_testing::LoadedModule(
        processes_[n].Pid(), [&] { return processes_[n].StillRunning(); }, timeoutMs);
  }
  // Exit code of driver n once it ended within timeoutMs, else plat::kStillActive.
  int ExitCode(size_t n, uint32_t timeoutMs = 10000) {
    processes_[n].Wait(timeoutMs);
    return processes_[n].ExitCode();
  }
  plat::Process& operator[](size_t n) { return processes_[n]; }
  size_t size() const { return processes_.size(); }

 private:
  std::vector<plat::Process> processes_;
};

}  // namespace drvtest
