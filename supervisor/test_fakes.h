// Test stand-ins for the supervisor's outside world: equipment servers reached through the fake
// connector of gateway/testing, and a desktop that records what would be started and shown. A
// test process is the supervision PC on a private variable manager.
#pragma once
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chanmgr/testing/private_instance.h"
#include "chanmgr/testing/variables.h"
#include "gateway/testing/fake_link.h"
#include "platform/clock.h"
#include "platform/testing/temp_dir.h"
#include "platform/thread_queue.h"
#include "supervisor/supervisor.h"

namespace supervisor::testing {

using chanmgr_testing::Text;
using chanmgr_testing::Value;
using gateway_testing::FakeServer;
using gateway_testing::Record;

class FakeDesktop : public Desktop {
 public:
  std::vector<plat::TopWindow> Windows() override { return windows; }
  void Restore(plat::WindowId w) override { done.push_back("restore " + std::to_string(w)); }
  void Activate(plat::WindowId w) override { done.push_back("activate " + std::to_string(w)); }
  void Foreground(plat::WindowId w) override { done.push_back("foreground " + std::to_string(w)); }
  void Close(plat::WindowId w) override { done.push_back("close " + std::to_string(w)); }
  Started Start(const std::string& commandLine, const std::string& workingDir) override {
    started.push_back(commandLine);
    folders.push_back(workingDir);
    return {int(1000 + started.size()), nullptr};
  }
  bool WaitIdle(int, uint32_t) override { return true; }
  bool StillRunning(const Started&) override { return false; }
  std::vector<plat::TopWindow> windows;
  std::vector<std::string> started, folders, done;
};

// The supervision PC of a test: a private variable manager, a settings file, fakes.
class SupervisorFixture : public ::testing::Test {
 protected:
  SupervisorFixture() { setenv("QR_UI", "headless", 1); }
  void Make(const std::string& ini, const std::string& ownName = "SUPER") {
    setenv("QR_COMPUTERNAME", ownName.c_str(), 1);
    settingsFile_ = dir_ / "Raredurodav_Setup.ini";
    std::ofstream(settingsFile_) << ini << "\n[Shares]\nRoot=" << dir_.path() << "/shares\n";
    browser_.Add(ConfiguredProvider(settingsFile_));
    sv_ = std::make_unique<Supervisor>(LoadSettingsFile(settingsFile_),
                                       Dependencies{&net_, &browser_, &desktop_, &clock_});
    plat::EnsureMessageQueue();
    sv_->Start(plat::GetCurrentThreadId());
    sv_->OpenLoopVariables();
  }
  // Runs the notifications waiting for the test thread through the message loop's dispatch.
  int Pump() {
    plat::Msg m;
    int n = 0;
    while (plat::PeekMessage(&m, true)) n += (sv_->Dispatch(m), 1);
    return n;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) sv_->PollTick();
  }
  static int State(const std::string& name) {
    VarInfo info{};
    return GetVarInfo(SearchV(name.c_str()), &info) ? info.state : -1;
  }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
  std::string settingsFile_;
  gateway_testing::FakeConnector net_;
  FakeDesktop desktop_;
  Browser browser_;
  plat::ManualClock clock_;
  std::unique_ptr<Supervisor> sv_;
};

}  // namespace supervisor::testing
