// Gpibdrv as a real process on a private variable manager, its board on a bus that a real
// gpibsim process controls through its standard input and output.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"
#include "chanmgr/testing/variables.h"
#include "platform/process.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/wait.h"
#include "platform/thread_queue.h"
#include "tests/drivercore/driver_processes.h"

namespace gpibdrv_test {

using chanmgr_testing::Text;
using plat::testing::WaitUntil;

// gpibsim with its input and output on pipes of the test.
class GpibSim {
 public:
  GpibSim(const std::string& socket, const std::vector<std::string>& options)
      : process_(Arguments(socket, options), true) {
    WaitUntil([&] { return std::filesystem::exists(socket); }, 10000);
  }
  ~GpibSim() {
    process_.CloseInput();  // the end of its input ends it
    process_.Wait(5000);    // the process's own destructor kills it if it did not end
  }
  bool Ok() const { return process_.Started(); }

  // Sends one command line and gives its answer line ("" when none came within timeoutMs).
  std::string Command(const std::string& line, int timeoutMs = 20000) {
    if (!process_.Write(line + "\n")) return "";
    return Line(timeoutMs);
  }
  std::string Line(int timeoutMs) { return process_.ReadLine(timeoutMs); }
  // Waits until `status` answers what.
  bool WaitStatus(const std::string& what, int timeoutMs = 15000) {
    return WaitUntil([&] { return Command("status") == "status: " + what; }, timeoutMs);
  }

 private:
  static std::vector<std::string> Arguments(const std::string& socket,
                                            const std::vector<std::string>& options) {
    std::vector<std::string> args = {QR_BIN_DIR "/gpibsim", socket};
    args.insert(args.end(), options.begin(), options.end());
    return args;
  }

  plat::testing::ChildProcess process_;
};

class GpibdrvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(instance_.Ready());
    std::filesystem::create_directories(DriversFolder());
    setenv("QR_GPIB", ("sim:" + Socket()).c_str(), 1);
    setenv("QR_UI", "headless", 1);
  }

  void TearDown() override { drivers_.KillAll(); }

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

  size_t Start() { return drivers_.Start(QR_BIN_DIR "/Gpibdrv"); }
  int LoadedModule(size_t n, int timeoutMs = 15000) { return drivers_.LoadedModule(n, timeoutMs); }

  // A driver running with its board online on the simulator's bus.
  void StartOnline(const std::string& status = "online pad=4 tmo=11 eot=1 eos=0x0000") {
    size_t d = Start();
    module_ = LoadedModule(d);
    ASSERT_GE(module_, 0);
    ASSERT_TRUE(sim_->WaitStatus(status)) << sim_->Command("status");
  }

  int ExitCode(size_t n, uint32_t timeoutMs = 15000) { return drivers_.ExitCode(n, timeoutMs); }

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

  std::string Journal() const { return instance_.Journal(); }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
  std::unique_ptr<GpibSim> sim_;
  drvtest::DriverProcesses drivers_;
  int module_ = -1;
};

}  // namespace gpibdrv_test
