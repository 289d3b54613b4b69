// A private variable manager and the test driver started as real processes.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/loaded_module.h"
#include "chanmgr/testing/private_instance.h"
#include "chanmgr/testing/variables.h"
#include "platform/process.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"

namespace drvtest {

using chanmgr_testing::Text;
using chanmgr_testing::Value;
using plat::testing::kPatienceMs;
using plat::testing::WaitUntil;

class DriverFixture : public ::testing::Test {
 protected:
  explicit DriverFixture(chanmgr_testing::InstanceOptions options = {}) : instance_(options) {}

  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    unsetenv("TESTDRV_FLAGS");
  }
  void TearDown() override {
    for (auto& p : drivers_) p.Kill();
  }

  std::string LogPath(size_t n) const { return dir_ / ("driver" + std::to_string(n) + ".log"); }

  // Starts the test driver (or a copy of it under another name) with this argument; flags
  // go to TESTDRV_FLAGS. Gives the index of the driver in drivers_.
  size_t Start(const std::string& argument, const std::string& flags = "",
               std::string program = QR_TEST_DRIVER) {
    size_t n = drivers_.size();
    setenv("TESTDRV_LOG", LogPath(n).c_str(), 1);
    setenv("TESTDRV_FLAGS", flags.c_str(), 1);
    std::string cmd = "\"" + program + "\"";
    if (!argument.empty()) cmd += " \"" + argument + "\"";
    drivers_.push_back(plat::StartProcess(cmd));
    EXPECT_TRUE(drivers_.back().Valid());
    return n;
  }

  // A copy of the test driver under another program name.
  std::string CopyAs(const std::string& name) {
    std::string path = dir_ / name;
    std::filesystem::copy_file(QR_TEST_DRIVER, path);
    return path;
  }

  // The module id of driver n once it has said it is loaded, or -1.
  int LoadedModule(size_t n, int timeoutMs = kPatienceMs) {
    return chanmgr_testing::LoadedModule(
        drivers_[n].Pid(), [] { return true; }, timeoutMs);
  }

  std::vector<std::string> Log(size_t n) const {
    std::vector<std::string> lines;
    std::string text = plat::testing::ReadBytes(LogPath(n));
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
    return lines;
  }
  int Count(size_t n, const std::string& line) const {
    int c = 0;
    for (const auto& l : Log(n)) c += l == line;
    return c;
  }
  int CountPrefix(size_t n, const std::string& prefix) const {
    int c = 0;
    for (const auto& l : Log(n)) c += l.rfind(prefix, 0) == 0;
    return c;
  }

  std::string Journal() const { return instance_.Journal(); }

  // Exit code of driver n once it ended within timeoutMs, else plat::kStillActive.
  int ExitCode(size_t n, uint32_t timeoutMs = kPatienceMs) {
    drivers_[n].Wait(timeoutMs);
    return drivers_[n].ExitCode();
  }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
  std::vector<plat::Process> drivers_;
};

}  // namespace drvtest
