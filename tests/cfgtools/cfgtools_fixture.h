// The configuration update programs as real processes on a real installation: copies of the
// programs and their resource libraries in a folder of the test's own (their installation, with
// Data, Image and Undo), a delivered configuration under DATAS/, headless windows written to a
// log and answered from a script, and, where a test needs a language or an application name, a
// private variable manager.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chanmgr/testing/private_instance.h"
#include "platform/files.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/tool_run.h"

namespace cfgtools_test {

namespace fs = std::filesystem;
using plat::testing::ReadBytes;

constexpr plat::FileTime kOld = 133000000000000000;  // 2022
constexpr plat::FileTime kNew = 133500000000000000;  // 2024

using RunOptions = plat::testing::ToolRun;

class CfgtoolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& f : {Data(), Image(), Undo(), Source()}) fs::create_directories(f);
    for (const char* p : {"Cfgmerge", "Cfgundo", "Skipload", "MajResFR.dll", "MajResEN.dll", "SkipResFR.dll",
                          "SkipResEN.dll"})
      fs::copy_file(std::string(QR_BIN_DIR) + "/" + p, Inst() + p);
  }

  // A variable manager whose GetLang() and GetAppName() give these.
  void StartManager(const std::string& language, const std::string& appName = "Quorrel") {
    chanmgr_testing::InstanceOptions o;
    o.extraSettings = "[General]\nLanguage=" + language + "\nAppName=" + appName + "\n";
    manager_ = std::make_unique<chanmgr_testing::PrivateInstance>(o);
    ASSERT_TRUE(manager_->Ready());
  }

  std::string Inst() const { return dir_ / "inst/"; }
  std::string Data() const { return Inst() + "Data"; }
  std::string Image() const { return Inst() + "Image"; }
  std::string Undo() const { return Inst() + "Undo"; }
  std::string SkipFile() const { return Inst() + "FilesSkip.txt"; }
  virtual std::string Source() const { return dir_ / "DATAS/new"; }
  std::string LogFile() const { return dir_ / "ui.log"; }
  std::string Log() const { return fs::exists(LogFile()) ? ReadBytes(LogFile()) : ""; }
  std::string Out() const { return ReadBytes(dir_ / "stdout.txt"); }

  // Writes folder + r with time t.
  static std::string Put(const std::string& folder, const std::string& r, const std::string& bytes,
                         plat::FileTime t = kOld) {
    std::string p = folder + r;
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    EXPECT_TRUE(plat::SetLastWriteTime(p, t));
    return p;
  }
  static plat::FileTime TimeOf(const std::string& p) { return plat::GetFileInfo(p)->lastWriteTime; }
  static std::string Bytes(const std::string& p) { return fs::exists(p) ? ReadBytes(p) : "<none>"; }

  // Starts a program of the installation; its pid.
  pid_t Start(const std::string& program, const RunOptions& o = {}) {
    RunOptions run = o;
    run.ignoreFileSizeSignal = o.fileSizeLimit != 0;  // the programs see a failed write
    return plat::testing::StartTool(Inst() + program, run, LogFile(), dir_ / "stdout.txt", dir_.path());
  }

  // The exit code (128 + signal; -1 after timeoutMs, the program killed).
  static int Wait(pid_t pid, int timeoutMs = 60000) { return plat::testing::WaitTool(pid, timeoutMs); }

  int Run(const std::string& program, const RunOptions& o = {}) { return Wait(Start(program, o)); }

  int Merge(const RunOptions& o = {}) {
    RunOptions with = o;
    if (with.args.empty()) with.args = {Source()};
    return Run("Cfgmerge", with);
  }

  plat::testing::TempDir dir_;
  std::unique_ptr<chanmgr_testing::PrivateInstance> manager_;
};

}  // namespace cfgtools_test
