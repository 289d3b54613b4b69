// A test site: equipment PCs (each a variable manager and Linkserv) and the supervision PC that
// runs Raredurodav, on one machine over loopback TCP + TLS.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gateway/testing/multi_pc.h"

namespace supervisor_e2e {

using gateway_testing::Proc;
using gateway_testing::TestPc;
using gateway_testing::WaitUntil;

constexpr char kUser[] = "supervision";
constexpr char kPassword[] = "Sv-site-42!";

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Site : public ::testing::Test {
 protected:
  // Equipment PCs named names (127.0.0.2, .3 ...) and the supervision PC "SUPERV" after them.
  // lightweight: the equipment PCs keep only their manager (no agent process).
  void MakePcs(const std::vector<std::string>& names, int maxVar = 512, int tickMs = 50,
               bool lightweight = false) {
    port_ = gateway_testing::FreePort();
    int host = 2;
    for (const std::string& n : names) equipment_.push_back(std::make_unique<TestPc>(n, host++, port_));
    super_ = std::make_unique<TestPc>("SUPERV", host, port_);
    std::vector<TestPc*> all{super_.get()};
    for (auto& e : equipment_) all.push_back(e.get());
    for (TestPc* pc : all) pc->Network(all);
    ASSERT_TRUE(super_->StartManager(2048, tickMs));
    ASSERT_TRUE(super_->AddLogin(kUser, kPassword));
    for (size_t i = 0; i < equipment_.size(); ++i) {
      TestPc& pc = *equipment_[i];
      ASSERT_TRUE(pc.StartManager(maxVar, 200));
      if (lightweight) pc.StopAgent();
      // One user store serves every equipment PC: the key derivation runs once.
      if (i == 0)
        ASSERT_TRUE(pc.AddUser(kUser, kPassword));
      else
        std::filesystem::copy_file(equipment_[0]->ConfigDir() + "/pipe_users",
                                   pc.ConfigDir() + "/pipe_users");
    }
  }
  // Manager-owned variables of an equipment (they outlive the programs that made them).
  void Create(TestPc& pc, const std::vector<std::string>& nameTypes) {
    for (size_t i = 0; i + 1 < nameTypes.size(); i += 2)
      ASSERT_EQ(pc.Start("chanctl", {"create", nameTypes[i], nameTypes[i + 1]}).Wait(5000), 0);
  }
  // Starts Linkserv on equipment i and waits until it serves.
  void Serve(size_t i) {
    TestPc& pc = *equipment_[i];
    if (servers_.size() <= i) servers_.resize(i + 1);
    servers_[i] = pc.Start("Linkserv");
    // A first start makes the server's certificate: slow on a loaded machine.
    ASSERT_TRUE(WaitUntil(
        [&] { return std::filesystem::exists(pc.Folder() + "/run/VOXWIN.pipe") || !servers_[i].Running(); },
        20000));
    ASSERT_TRUE(servers_[i].Running()) << ReadFile(pc.StderrOf("Linkserv"));
  }
  void WriteSettings(const std::string& ini) {
    std::ofstream(super_->Folder() + "/settings/Raredurodav_Setup.ini")
        << ini << "\n[Shares]\nRoot=" << super_->Folder() << "/shares\n";
  }
  void StartSupervisor(const std::vector<std::string>& env = {}) {
    supervisor_ = super_->Start("Raredurodav", {}, false, "", env);
  }
  // Waits until the supervision PC reads value in name. The default outlasts one scan period
  // (20 s): on a loaded machine the first scan's log-on may miss, and the next one connects.
  bool Sees(const std::string& name, const std::string& value, int ms = 30000) {
    return WaitUntil([&] { return super_->Agent("get " + name) == value; }, ms);
  }
  // The supervisor's process id (the one started with this supervision PC's settings).
  pid_t SupervisorPid() {
    std::string mark = "QR_CONFIG_DIR=" + super_->ConfigDir();
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      std::string env = ReadFile(e.path().string() + "/environ");
      std::error_code ec;
      std::string exe = std::filesystem::read_symlink(e.path() / "exe", ec).filename().string();
      if (exe == "Raredurodav" && env.find(mark + '\0') != std::string::npos)
        return pid_t(std::atoi(e.path().filename().c_str()));
    }
    return 0;
  }
  std::string Share(const std::string& computer) { return super_->Folder() + "/shares/" + computer; }

  int port_ = 0;
  std::vector<std::unique_ptr<TestPc>> equipment_;
  std::unique_ptr<TestPc> super_;
  std::vector<Proc> servers_;
  Proc supervisor_;
};

}  // namespace supervisor_e2e
