// Test stand-ins for the supervisor's outside world: equipment servers reached through a fake
// network, and a desktop that records what would be started and shown. A test process is the
// supervision PC on a private variable manager.
#pragma once
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chanmgr/testing/private_instance.h"
#include "platform/clock.h"
#include "platform/test_temp_dir.h"
#include "platform/thread_queue.h"
#include "supervisor/supervisor.h"

namespace supervisor::testing {

inline VarRecord Record(const std::string& name, int type, float value = 0,
                        const std::string& text = "") {
  VarRecord r{};
  std::strncpy(r.name, name.c_str(), 24);
  r.type = type;
  r.state = kValid;
  if (type == kTypeText)
    std::strncpy(r.value, text.c_str(), 179);
  else
    std::memcpy(r.value, &value, sizeof value);
  return r;
}

// One equipment's gateway server: its list, the changes its next polls give, what it was sent.
struct FakeServer {
  bool up = true;
  plat::PipeError refusal = plat::PipeError::FileNotFound;  // why it cannot be opened while down
  int session = 0;
  std::vector<VarRecord> list;
  std::deque<std::vector<VarRecord>> changes;  // one entry per changes request; empty: "R_0"
  int failChanges = 0;                         // the next n changes requests fail
  std::vector<std::string> sets;
  int lists = 0, polls = 0;
};

class FakeConnection : public Connection {
 public:
  explicit FakeConnection(std::shared_ptr<FakeServer> s) : s_(std::move(s)) {}
  bool List(std::vector<VarRecord>* records, int* session) override {
    ++s_->lists;
    if (!s_->up) return false;
    *records = s_->list;
    *session = s_->session;
    return true;
  }
  int Changes(std::vector<VarRecord>* records) override {
    ++s_->polls;
    if (!s_->up) return -1;
    if (s_->failChanges > 0) return --s_->failChanges, -1;
    records->clear();
    if (!s_->changes.empty()) {
      *records = s_->changes.front();
      s_->changes.pop_front();
    }
    return int(records->size());
  }
  bool Set(const std::string& request) override {
    if (!s_->up) return false;
    s_->sets.push_back(request);
    return true;
  }

 private:
  std::shared_ptr<FakeServer> s_;
};

class FakeNetwork : public Network {
 public:
  std::shared_ptr<FakeServer> Add(const std::string& computer) {
    auto s = std::make_shared<FakeServer>();
    servers[computer] = s;
    return s;
  }
  std::unique_ptr<Connection> Open(const std::string& computer, plat::PipeError* error) override {
    opened.push_back(computer);
    auto it = servers.find(computer);
    *error = it == servers.end() ? plat::PipeError::BadNetPath : it->second->refusal;
    if (it == servers.end() || !it->second->up) return nullptr;
    return std::make_unique<FakeConnection>(it->second);
  }
  std::map<std::string, std::shared_ptr<FakeServer>> servers;
  std::vector<std::string> opened;
};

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
  static float Value(const std::string& name) {
    float v = -1;
    GetV(SearchV(name.c_str()), &v, 0);
    return v;
  }
  static std::string Text(const std::string& name) {
    char t[180] = "";
    GetV(SearchV(name.c_str()), t, sizeof t);
    return t;
  }
  static int State(const std::string& name) {
    VarInfo info{};
    return GetVarInfo(SearchV(name.c_str()), &info) ? info.state : -1;
  }

  chanmgr_testing::PrivateInstance instance_;
  plat::testing::TempDir dir_;
  std::string settingsFile_;
  FakeNetwork net_;
  FakeDesktop desktop_;
  Browser browser_;
  plat::ManualClock clock_;
  std::unique_ptr<Supervisor> sv_;
};

}  // namespace supervisor::testing
