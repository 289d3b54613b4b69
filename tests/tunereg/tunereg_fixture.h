// Tunereg as a real process: a private variable manager (its settings and regulation folders),
// a copy of the program in a folder of the test's own (so that "beside the program" is the
// test's), headless windows written to a log and answered from a script.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/tool_run.h"
#include "platform/testing/wait.h"

namespace tunereg_test {

using plat::testing::ReadBytes;

// Two ladders, and a regulation placed on row 2 of each (3 x 5 nearest to 3/6, 20 x 40 to 20/40).
inline const char kTable[] =
    "[Action]\r\nAction1=2/4\r\nAction2=3/6\r\n[Speed]\r\nSpeed1=10/20\r\nSpeed2=20/40\r\n";
inline const char kRegul[] =
    "; boiler\r\n[ACTION]\r\ncka_min=3\r\ncka_max=5\r\nckd=0.2\r\n[APPROCHE]\r\ncka_Approche=4\r\n"
    "[AUTRES]\r\nTReg_min=20\r\nTReg_max=40\r\n";
// kRegul after OK on the rows it was placed on.
inline const char kRegulPlaced[] =
    "; boiler\r\n[ACTION]\r\ncka_min=3.0\r\ncka_max=6.0\r\nckd=0.2\r\n[APPROCHE]\r\ncka_Approche=4.5\r\n"
    "[AUTRES]\r\nTReg_min=20.0\r\nTReg_max=40.0\r\n";

using RunOptions = plat::testing::ToolRun;

class TuneregTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    std::filesystem::create_directories(Settings());
    std::filesystem::create_directories(Regul());
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::copy_file(std::string(QR_BIN_DIR) + "/Tunereg", Program());
  }

  std::string Settings() const { return instance_.Folder() + "/settings/"; }
  std::string Regul() const { return instance_.Folder() + "/regul/"; }
  std::string Program() const { return dir_ / "bin/Tunereg"; }
  std::string LogFile() const { return dir_ / "ui.log"; }
  std::string Log() const { return std::filesystem::exists(LogFile()) ? ReadBytes(LogFile()) : ""; }

  // Starts the program; its pid.
  pid_t Start(const RunOptions& o) {
    return plat::testing::StartTool(Program(), o, LogFile(), dir_ / "stdout.txt");
  }
  // The exit code (128 + signal for a signal); -1 (and the program killed) after timeoutMs.
  static int Wait(pid_t pid, int timeoutMs = 60000) { return plat::testing::WaitTool(pid, timeoutMs); }

  int Run(const RunOptions& o) { return Wait(Start(o)); }

  // A numeric variable of the test's own module.
  static int Variable(const char* name, float value) {
    int id = CreateV(name, kTypeNumeric, false);
    EXPECT_GE(id, 0) << name;
    SetV(id, &value, false, 0, 0);
    return id;
  }
  static float Value(int id) {
    float v = -1;
    GetV(id, &v, 0);
    return v;
  }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
};

}  // namespace tunereg_test
