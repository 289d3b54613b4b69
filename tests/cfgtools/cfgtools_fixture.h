// The configuration update programs as real processes on a real installation: copies of the
// programs and their resource libraries in a folder of the test's own (their installation, with
// Data, Image and Undo), a delivered configuration under DATAS/, headless windows written to a
// log and answered from a script, and, where a test needs a language or an application name, a
// private variable manager.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chanmgr/testing/private_instance.h"
#include "platform/files.h"
#include "platform/test_temp_dir.h"

extern char** environ;

namespace cfgtools_test {

namespace fs = std::filesystem;
using plat::testing::ReadBytes;

constexpr plat::FileTime kOld = 133000000000000000;  // 2022
constexpr plat::FileTime kNew = 133500000000000000;  // 2024

struct RunOptions {
  std::vector<std::string> args;
  const char* answers = nullptr;  // QR_UI_ANSWERS, unset when null
  rlim_t fileSizeLimit = 0;       // RLIMIT_FSIZE (with SIGXFSZ ignored) when not 0
  std::string terminal;           // a terminal for the standard output instead of a file
  bool realWindows = false;       // FLTK on $DISPLAY instead of headless
};

class CfgtoolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& f : {Data(), Image(), Undo(), Source()}) fs::create_directories(f);
    for (const char* p : {"Cfgmerge", "Cfgundo", "Skipload", "MajResFR.dll", "MajResEN.dll",
                          "SkipResFR.dll", "SkipResEN.dll"})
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
    std::vector<std::string> args = {Inst() + program};
    args.insert(args.end(), o.args.begin(), o.args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string v = *e;
      if (v.rfind("QR_UI", 0) != 0 && v.rfind("DISPLAY=", 0) != 0) env.push_back(v);
    }
    if (o.realWindows) {
      env.push_back("QR_UI=fltk");
      env.push_back(std::string("DISPLAY=") + (getenv("DISPLAY") ? getenv("DISPLAY") : ""));
    } else {
      env.push_back("QR_UI=headless");
    }
    env.push_back("QR_UI_LOG=" + LogFile());
    if (o.answers) env.push_back(std::string("QR_UI_ANSWERS=") + o.answers);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    std::string out = dir_ / "stdout.txt";
    std::string cwd = dir_.path();
    pid_t pid = fork();
    if (pid == 0) {
      if (o.fileSizeLimit) {
        rlimit r{o.fileSizeLimit, o.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &r);
        signal(SIGXFSZ, SIG_IGN);
      }
      int fd = o.terminal.empty() ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                  : open(o.terminal.c_str(), O_WRONLY | O_NOCTTY);
      if (fd >= 0) dup2(fd, 1);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    return pid;
  }

  // The exit code (128 + signal; -1 after timeoutMs, the program killed).
  static int Wait(pid_t pid, int timeoutMs = 60000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
      if (std::chrono::steady_clock::now() > until) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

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
