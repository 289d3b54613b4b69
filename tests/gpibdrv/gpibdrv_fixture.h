// Gpibdrv as a real process on a private variable manager, its board on a bus that a real
// gpibsim process controls through its standard input and output.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "platform/process.h"
#include "platform/test_temp_dir.h"
#include "platform/thread_queue.h"

extern char** environ;

namespace gpibdrv_test {

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// gpibsim with its input and output on pipes of the test.
class GpibSim {
 public:
  GpibSim(const std::string& socket, std::vector<std::string> options) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<std::string> args = {QR_BIN_DIR "/gpibsim", socket};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    toSim_ = in[1];
    fromSim_ = out[0];
    WaitUntil([&] { return std::filesystem::exists(socket); }, 10000);
  }
  ~GpibSim() {
    close(toSim_);  // the end of its input ends it
    for (int i = 0; i < 500 && pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(fromSim_);
  }
  bool Ok() const { return pid_ > 0; }

  // Sends one command line and gives its answer line ("" when none came within timeoutMs).
  std::string Command(const std::string& line, int timeoutMs = 20000) {
    std::string l = line + "\n";
    if (write(toSim_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return "";
    return Line(timeoutMs);
  }
  std::string Line(int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd p{fromSim_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char b[512];
      ssize_t n = read(fromSim_, b, sizeof b);
      if (n <= 0) return "";
      buffer_.append(b, static_cast<size_t>(n));
    }
  }
  // Waits until `status` answers what.
  bool WaitStatus(const std::string& what, int timeoutMs = 15000) {
    return WaitUntil([&] { return Command("status") == "status: " + what; }, timeoutMs);
  }

 private:
  pid_t pid_ = -1;
  int toSim_ = -1;
  int fromSim_ = -1;
  std::string buffer_;
};

class GpibdrvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    std::filesystem::create_directories(DriversFolder());
    setenv("QR_GPIB", ("sim:" + Socket()).c_str(), 1);
    setenv("QR_UI", "headless", 1);
  }
  void TearDown() override {
    for (auto& p : drivers_) p.Kill();
  }

  std::string Socket() const { return dir_ / "bus"; }
  std::string DriversFolder() const { return instance_.Folder() + "/drivers"; }
  std::string ConfigFile() const { return DriversFolder() + "/QR_GPIBDRV.inf"; }
  void WriteConfig(const std::string& text) const {
    std::ofstream(ConfigFile(), std::ios::binary) << "[Config]\n" << text;
  }

  GpibSim& Sim(std::vector<std::string> options = {"--pad", "4", "--timeout", "8000"}) {
    sim_ = std::make_unique<GpibSim>(Socket(), std::move(options));
    EXPECT_TRUE(sim_->Ok());
    return *sim_;
  }

  size_t Start() {
    drivers_.push_back(plat::StartProcess("\"" QR_BIN_DIR "/Gpibdrv\""));
    EXPECT_TRUE(drivers_.back().Valid());
    return drivers_.size() - 1;
  }

  // The module id of driver n once it is loaded, or -1.
  int LoadedModule(size_t n, int timeoutMs = 15000) {
    int found = -1;
    WaitUntil([&] {
      for (int id = 0; id < kMaxModules; ++id) {
        ModuleInfo m{};
        if (GetModuleInfo(id, &m) && m.pid == drivers_[n].Pid() && m.loaded) found = id;
      }
      return found >= 0 || !drivers_[n].StillRunning();
    }, timeoutMs);
    return found;
  }

  // A driver running with its board online on the simulator's bus.
  void StartOnline(const std::string& status = "online pad=4 tmo=11 eot=1 eos=0x0000") {
    size_t d = Start();
    module_ = LoadedModule(d);
    ASSERT_GE(module_, 0);
    ASSERT_TRUE(sim_->WaitStatus(status)) << sim_->Command("status");
  }

  int ExitCode(size_t n, uint32_t timeoutMs = 15000) {
    drivers_[n].Wait(timeoutMs);
    return drivers_[n].ExitCode();
  }

  static std::string Text(const std::string& name, int* state = nullptr) {
    char text[200] = {};
    int r = GetV(SearchV(name.c_str()), text, sizeof text);
    if (state) *state = r;
    return text;
  }
  static bool Shows(const std::string& name, const std::string& text) { return Text(name) == text; }
  static void SetText(const std::string& name, const std::string& text) {
    ASSERT_TRUE(SetV(SearchV(name.c_str()), text.c_str(), true, 0, 0));
  }
  // Waits until the driver's message thread has taken every change posted to it.
  bool MessagesTaken() {
    ModuleInfo m{};
    if (!GetModuleInfo(module_, &m)) return false;
    return WaitUntil([&] { return plat::PendingMessages(m.threadId) == 0; }, 10000);
  }

  std::string Journal() const { return plat::testing::ReadBytes(instance_.Folder() + "/journal.txt"); }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
  std::unique_ptr<GpibSim> sim_;
  std::vector<plat::Process> drivers_;
  int module_ = -1;
};

}  // namespace gpibdrv_test
